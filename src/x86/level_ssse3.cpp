// SSSE3: the filter's blocks with their tags named by table lookups and
// their kept bytes packed by byte shuffles, sixteen bytes at a time.
#include "kernel_rows.h"
#include "x86/classify_sse2.h"
#include "x86/classify_ssse3.h"
#include "x86/pack.h"

#if defined(PLAINWRIT_X86_KERNELS)

#define LEVEL_TARGET PLAINWRIT_TARGET_SSSE3
#define LEVEL_CLASSIFY x86::classifyVectorMarks
#define LEVEL_PACK x86::compactShufflePatched16
#define LEVEL_NAME_TAGS x86::nameTagsVectors
#define LEVEL_REGISTERS x86::Sse2Registers
#include "x86/level_functions.inc"

extern const Kernels x86::kSsse3Kernels = {KernelLevel::kSsse3, "ssse3",     x86::haveSsse3,
                                           levelBlocks,         levelDecode, levelDeliver,
                                           levelExpand};

#endif
