// The rows of the kernel table, each defined by the unit that builds its
// level: the portable one in kernels/portable_level.cpp, the x86 ones in
// x86/level_*.cpp.
#ifndef PLAINWRIT_KERNEL_ROWS_H
#define PLAINWRIT_KERNEL_ROWS_H

#include "kernel_table.h"
#include "x86/cpu_features.h"

extern const Kernels kPortableKernels;

#if defined(PLAINWRIT_X86_KERNELS)
namespace x86 {
extern const Kernels kSse2Kernels;
extern const Kernels kSsse3Kernels;
extern const Kernels kAvx2Kernels;
#if defined(PLAINWRIT_X86_AVX512)
extern const Kernels kAvx512Kernels;
extern const Kernels kAvx512CompressKernels;
#endif
}  // namespace x86
#endif

#endif
