// AVX2: the filter's blocks classified 32 bytes at a time, their short tags
// decided by masks and their kept bytes packed by shuffles with a tag's
// line feed or tab put in first; the decoder a 32-byte register at a time;
// the text-mode passes in 32-byte lanes.
#include "kernel_rows.h"
#include "kernels/block_kernel.h"
#include "kernels/decode_kernel.h"
#include "kernels/text_lanes.h"
#include "x86/classify_avx2.h"
#include "x86/classify_sse2.h"
#include "x86/decode_text.h"
#include "x86/pack.h"
#include "x86/text_lanes.h"

#if defined(PLAINWRIT_X86_KERNELS)

namespace {

PLAINWRIT_TARGET_AVX2 __attribute__((flatten)) void blocks(const unsigned char*& in,
                                                           const unsigned char* end,
                                                           unsigned char*& out,
                                                           tag_rules::FilterState& state,
                                                           bool digitBefore) {
    block_kernel::filterBlocksWith<x86::classifyWideMarks, x86::compactShufflePatched, true,
                                   x86::nameTagsWide, x86::classifyVectors>(in, end, out, state,
                                                                            digitBefore);
}

PLAINWRIT_TARGET_AVX2 __attribute__((flatten)) void decode(unsigned char* text,
                                                           const unsigned char* stop,
                                                           const unsigned char* end,
                                                           DecodeCursor& cursor) {
    decode_kernel::decodeByRegisters<x86::Avx2Text>(text, stop, end, cursor);
    decode_kernel::decodeUpTo<decode_kernel::moveByLibrary>(text, stop, end, cursor);
}

PLAINWRIT_TARGET_AVX2 __attribute__((flatten)) TextRun deliver(char* to, const char* from,
                                                               std::size_t size, std::size_t room,
                                                               ReadStops stops) {
    return text_lanes::deliver<x86::WideLanes>(to, from, size, room, stops);
}

PLAINWRIT_TARGET_AVX2 __attribute__((flatten)) TextRun expand(char* out, const char* text,
                                                              std::size_t size, std::size_t room) {
    return text_lanes::expand<x86::WideLanes>(out, text, size, room);
}

}  // namespace

extern const Kernels x86::kAvx2Kernels = {
    KernelLevel::kAvx2, "avx2", x86::haveAvx2, blocks, decode, deliver, expand};

#endif
