// SSE2: the filter's blocks classified sixteen bytes at a time and packed a
// run at a time, the decoder's plain text moved by the C library, and the
// text-mode passes in 16-byte lanes.
#include "kernel_rows.h"
#include "kernels/block_kernel.h"
#include "kernels/text_lanes.h"
#include "x86/classify_sse2.h"
#include "x86/text_lanes.h"

#if defined(PLAINWRIT_X86_KERNELS)

namespace {

PLAINWRIT_TARGET_SSE2 __attribute__((flatten)) void blocks(const unsigned char*& in,
                                                           const unsigned char* end,
                                                           unsigned char*& out,
                                                           tag_rules::FilterState& state,
                                                           bool digitBefore) {
    block_kernel::filterBlocksWith<
        x86::classifyVectors,
        block_pack::packThenPatch<block_pack::compactRuns, byte_words::countBits>, false>(
        in, end, out, state, digitBefore);
}

PLAINWRIT_TARGET_SSE2 __attribute__((flatten)) TextRun deliver(char* to, const char* from,
                                                               std::size_t size, std::size_t room,
                                                               ReadStops stops) {
    return text_lanes::deliver<x86::VectorLanes>(to, from, size, room, stops);
}

PLAINWRIT_TARGET_SSE2 __attribute__((flatten)) TextRun expand(char* out, const char* text,
                                                              std::size_t size, std::size_t room) {
    return text_lanes::expand<x86::VectorLanes>(out, text, size, room);
}

}  // namespace

extern const Kernels x86::kSse2Kernels = {KernelLevel::kSse2, "sse2",  x86::haveSse2, blocks,
                                          decodeByLibrary,    deliver, expand};

#endif
