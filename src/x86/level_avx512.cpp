// AVX-512 (byte instructions) without its compress instruction: the filter's
// blocks classified whole, their short tags decided by masks, their kept
// bytes packed by shuffles as at AVX2; the decoder and the text-mode passes as at AVX2,
// which measure no faster here with wider registers.
#include "kernel_rows.h"
#include "x86/classify_avx512.h"
#include "x86/classify_sse2.h"
#include "x86/pack.h"

#if defined(PLAINWRIT_X86_AVX512)

#define LEVEL_TARGET PLAINWRIT_TARGET_AVX512
#define LEVEL_CLASSIFY x86::classifyWidestMarks
#define LEVEL_PACK x86::compactShufflePatched
#define LEVEL_NAME_TAGS x86::nameTagsWidest
#define LEVEL_REGISTERS x86::Avx2Registers
#include "x86/level_functions.inc"

extern const Kernels x86::kAvx512Kernels = {KernelLevel::kAvx512, "avx512",    x86::haveAvx512,
                                            levelBlocks,          levelDecode, levelDeliver,
                                            levelExpand};

#endif
