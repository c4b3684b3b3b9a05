// AVX-512 with its compress instruction (VBMI2): the filter's blocks
// classified whole and their kept bytes packed in one compress; the decoder
// a 64-byte register at a time; text-mode reading in 64-byte lanes that drop
// the CRs of CR LF pairs in one compress, writing in 32-byte ones (64-byte
// lanes measured slower there: see x86/text_lanes.h).
#include "kernel_rows.h"
#include "kernels/block_kernel.h"
#include "kernels/decode_kernel.h"
#include "kernels/text_lanes.h"
#include "x86/classify_avx512.h"
#include "x86/classify_sse2.h"
#include "x86/decode_text.h"
#include "x86/pack.h"
#include "x86/text_lanes.h"

#if defined(PLAINWRIT_X86_AVX512)

namespace {

PLAINWRIT_TARGET_AVX512_COMPRESS __attribute__((flatten)) void blocks(const unsigned char*& in,
                                                                      const unsigned char* end,
                                                                      unsigned char*& out,
                                                                      tag_rules::FilterState& state,
                                                                      bool digitBefore) {
    block_kernel::filterBlocksWith<x86::classifyWidestMarks, x86::compactCompressPatched, true,
                                   x86::nameTagsWidest, x86::classifyVectors>(in, end, out, state,
                                                                              digitBefore);
}

PLAINWRIT_TARGET_AVX512_COMPRESS __attribute__((flatten)) void decode(unsigned char* text,
                                                                      const unsigned char* stop,
                                                                      const unsigned char* end,
                                                                      DecodeCursor& cursor) {
    decode_kernel::decodeByRegisters<x86::Avx512Text>(text, stop, end, cursor);
    decode_kernel::decodeUpTo<decode_kernel::moveByLibrary>(text, stop, end, cursor);
}

PLAINWRIT_TARGET_AVX512_COMPRESS __attribute__((flatten)) TextRun deliver(
    char* to, const char* from, std::size_t size, std::size_t room, ReadStops stops) {
    return text_lanes::deliver<x86::WidestLanes>(to, from, size, room, stops);
}

PLAINWRIT_TARGET_AVX512_COMPRESS __attribute__((flatten)) TextRun expand(char* out,
                                                                         const char* text,
                                                                         std::size_t size,
                                                                         std::size_t room) {
    return text_lanes::expand<x86::WideLanes>(out, text, size, room);
}

}  // namespace

extern const Kernels x86::kAvx512CompressKernels = {KernelLevel::kAvx512Compress,
                                                    "avx512_compress",
                                                    x86::haveAvx512Compress,
                                                    blocks,
                                                    decode,
                                                    deliver,
                                                    expand};

#endif
