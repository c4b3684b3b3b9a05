// AVX-512 with its compress instruction (VBMI2): the filter's blocks
// classified whole and their kept bytes packed in one compress; the decoder
// a 64-byte register at a time; text-mode reading in 64-byte lanes that drop
// the CRs of CR LF pairs in one compress, writing in 32-byte ones (64-byte
// lanes measured slower there: see x86/registers.h).
#include "kernel_rows.h"
#include "x86/classify_avx512.h"
#include "x86/classify_sse2.h"
#include "x86/pack.h"

#if defined(PLAINWRIT_X86_AVX512)

#define LEVEL_TARGET PLAINWRIT_TARGET_AVX512_COMPRESS
#define LEVEL_CLASSIFY x86::classifyWidestMarks
#define LEVEL_PACK x86::compactCompressPatched
#define LEVEL_NAME_TAGS x86::nameTagsWidest
#define LEVEL_REGISTERS x86::Avx512Registers
#define LEVEL_WRITE_REGISTERS x86::Avx2Registers
#include "x86/level_functions.inc"

extern const Kernels x86::kAvx512CompressKernels = {KernelLevel::kAvx512Compress,
                                                    "avx512_compress",
                                                    x86::haveAvx512Compress,
                                                    levelBlocks,
                                                    levelDecode,
                                                    levelDeliver,
                                                    levelExpand};

#endif
