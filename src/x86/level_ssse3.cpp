// SSSE3: as SSE2, with the filter's blocks packed by byte shuffles.
#include "kernel_rows.h"
#include "x86/classify_sse2.h"
#include "x86/pack.h"

#if defined(PLAINWRIT_X86_KERNELS)

#define LEVEL_TARGET PLAINWRIT_TARGET_SSSE3
#define LEVEL_BLOCK_LOOP            \
    block_kernel::filterBlocksWith< \
        x86::classifyVectors,       \
        block_pack::packThenPatch<x86::compactShuffle, byte_words::countBits>, false>
#define LEVEL_REGISTERS x86::Sse2Registers
#include "x86/level_functions.inc"

extern const Kernels x86::kSsse3Kernels = {KernelLevel::kSsse3, "ssse3",     x86::haveSsse3,
                                           levelBlocks,         levelDecode, levelDeliver,
                                           levelExpand};

#endif
