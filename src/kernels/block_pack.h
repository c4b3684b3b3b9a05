// Packing a block's kept bytes, bit i of `keep` for the byte at offset i,
// in order, to `out`; the result is the position after the last one. The
// level's own packing takes most blocks; these portable ones take the rare
// blocks whose tags are looked at one by one.
#ifndef PLAINWRIT_KERNELS_BLOCK_PACK_H
#define PLAINWRIT_KERNELS_BLOCK_PACK_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/block_masks.h"
#include "kernels/byte_words.h"

namespace block_pack {

// Room at `out` that any packing needs, whatever it keeps: the portable
// one's copies of sixteen bytes end within it, and a level's packing may
// store a whole block's register at `out`.
constexpr std::size_t kRoom = block_masks::kBlock + 16;

// Text keeps most of its bytes in a few long runs between tags, so copying
// whole runs costs less than placing each byte. A copy may read up to 15
// bytes past the block (within block_kernel::kBlockReach).
inline unsigned char* compactRuns(const unsigned char* block, std::uint64_t keep,
                                  unsigned char* out) {
    if (keep == ~std::uint64_t{0}) {
        std::memcpy(out, block, block_masks::kBlock);
        return out + block_masks::kBlock;
    }
    while (keep != 0) {
        const std::size_t start = byte_words::lowestSetBit(keep);
        // Not all ones: the shift brings in zeros, or bit 63 of keep is clear.
        const std::size_t length = byte_words::lowestSetBit(~(keep >> start));
        for (std::size_t copied = 0; copied < length; copied += 16) {
            std::memcpy(out + copied, block + start + copied, 16);
        }
        out += length;
        keep &= keep + (keep & (0 - keep));  // clears the lowest run
    }
    return out;
}

// What a packing of kept bytes looks like.
using Compact = unsigned char* (*)(const unsigned char*, std::uint64_t, unsigned char*);
using CountBits = std::size_t (*)(std::uint64_t);

// Packs with `compact`, then patches the output. Patching the output, not
// the block, keeps the packing's loads clear of fresh stores.
template <Compact compact, CountBits countBits>
inline unsigned char* packThenPatch(const unsigned char* block, std::uint64_t keep,
                                    std::uint64_t lineFeeds, std::uint64_t tabs,
                                    unsigned char* out) {
    unsigned char* const end = compact(block, keep, out);
    for (std::uint64_t bits = lineFeeds; bits != 0; bits &= bits - 1) {
        out[countBits(keep & ((bits & (0 - bits)) - 1))] = '\n';
    }
    for (std::uint64_t bits = tabs; bits != 0; bits &= bits - 1) {
        out[countBits(keep & ((bits & (0 - bits)) - 1))] = '\t';
    }
    return end;
}

}  // namespace block_pack

#endif
