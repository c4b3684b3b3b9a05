// SSE2: the filter's blocks classified sixteen bytes at a time and packed a
// run at a time, the decoder's plain text moved by the C library, and the
// text-mode passes in 16-byte lanes.
#include "kernel_rows.h"
#include "x86/classify_sse2.h"

#if defined(PLAINWRIT_X86_KERNELS)

#define LEVEL_TARGET PLAINWRIT_TARGET_SSE2
#define LEVEL_CLASSIFY x86::classifyVectors
#define LEVEL_PACK block_pack::packThenPatch<block_pack::compactRuns, byte_words::countBits>
#define LEVEL_REGISTERS x86::Sse2Registers
#include "x86/level_functions.inc"

extern const Kernels x86::kSse2Kernels = {
    KernelLevel::kSse2, "sse2", x86::haveSse2, levelBlocks, levelDecode, levelDeliver, levelExpand};

#endif
