// SSSE3: as SSE2, with the filter's blocks packed by byte shuffles.
#include "kernel_rows.h"
#include "kernels/block_kernel.h"
#include "kernels/text_lanes.h"
#include "x86/classify_sse2.h"
#include "x86/pack.h"
#include "x86/text_lanes.h"

#if defined(PLAINWRIT_X86_KERNELS)

namespace {

PLAINWRIT_TARGET_SSSE3 __attribute__((flatten)) void blocks(const unsigned char*& in,
                                                            const unsigned char* end,
                                                            unsigned char*& out,
                                                            tag_rules::FilterState& state,
                                                            bool digitBefore) {
    block_kernel::filterBlocksWith<
        x86::classifyVectors, block_pack::packThenPatch<x86::compactShuffle, byte_words::countBits>,
        false>(in, end, out, state, digitBefore);
}

PLAINWRIT_TARGET_SSSE3 __attribute__((flatten)) TextRun deliver(char* to, const char* from,
                                                                std::size_t size, std::size_t room,
                                                                ReadStops stops) {
    return text_lanes::deliver<x86::VectorLanes>(to, from, size, room, stops);
}

PLAINWRIT_TARGET_SSSE3 __attribute__((flatten)) TextRun expand(char* out, const char* text,
                                                               std::size_t size, std::size_t room) {
    return text_lanes::expand<x86::VectorLanes>(out, text, size, room);
}

}  // namespace

extern const Kernels x86::kSsse3Kernels = {KernelLevel::kSsse3, "ssse3", x86::haveSsse3, blocks,
                                           decodeByLibrary,     deliver, expand};

#endif
