// AVX-512 (byte instructions) without its compress instruction: the filter's
// blocks classified whole, their short tags decided by masks, their kept
// bytes packed by shuffles; the decoder and the text-mode passes as at AVX2,
// which measure no faster here with wider registers.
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

PLAINWRIT_TARGET_AVX512 __attribute__((flatten)) void blocks(const unsigned char*& in,
                                                             const unsigned char* end,
                                                             unsigned char*& out,
                                                             tag_rules::FilterState& state,
                                                             bool digitBefore) {
    block_kernel::filterBlocksWith<
        x86::classifyWidestMarks,
        block_pack::packThenPatch<x86::compactShuffle, x86::countBitsPopcnt>, true,
        x86::nameTagsWidest, x86::classifyVectors>(in, end, out, state, digitBefore);
}

PLAINWRIT_TARGET_AVX512 __attribute__((flatten)) void decode(unsigned char* text,
                                                             const unsigned char* stop,
                                                             const unsigned char* end,
                                                             DecodeCursor& cursor) {
    decode_kernel::decodeByRegisters<x86::Avx2Text>(text, stop, end, cursor);
    decode_kernel::decodeUpTo<decode_kernel::moveByLibrary>(text, stop, end, cursor);
}

PLAINWRIT_TARGET_AVX512 __attribute__((flatten)) TextRun deliver(char* to, const char* from,
                                                                 std::size_t size, std::size_t room,
                                                                 ReadStops stops) {
    return text_lanes::deliver<x86::WideLanes>(to, from, size, room, stops);
}

PLAINWRIT_TARGET_AVX512 __attribute__((flatten)) TextRun expand(char* out, const char* text,
                                                                std::size_t size,
                                                                std::size_t room) {
    return text_lanes::expand<x86::WideLanes>(out, text, size, room);
}

}  // namespace

extern const Kernels x86::kAvx512Kernels = {
    KernelLevel::kAvx512, "avx512", x86::haveAvx512, blocks, decode, deliver, expand};

#endif
