// AVX2: the filter's blocks classified 32 bytes at a time, their short tags
// decided by masks and their kept bytes packed by shuffles with a tag's
// line feed or tab put in first; the decoder a 32-byte register at a time;
// the text-mode passes in 32-byte lanes.
#include "kernel_rows.h"
#include "x86/classify_avx2.h"
#include "x86/classify_sse2.h"
#include "x86/pack.h"

#if defined(PLAINWRIT_X86_KERNELS)

#define LEVEL_TARGET PLAINWRIT_TARGET_AVX2
#define LEVEL_CLASSIFY x86::classifyWideMarks
#define LEVEL_PACK x86::compactShufflePatched
#define LEVEL_NAME_TAGS x86::nameTagsWide
#define LEVEL_REGISTERS x86::Avx2Registers
#include "x86/level_functions.inc"

extern const Kernels x86::kAvx2Kernels = {
    KernelLevel::kAvx2, "avx2", x86::haveAvx2, levelBlocks, levelDecode, levelDeliver, levelExpand};

#endif
