// A block of text as bit masks, one bit per byte (bit i for the byte at
// offset i): what each level's classification gives the block kernel, and
// the mask arithmetic every level shares.
#ifndef PLAINWRIT_KERNELS_BLOCK_MASKS_H
#define PLAINWRIT_KERNELS_BLOCK_MASKS_H

#include <cstddef>
#include <cstdint>

namespace block_masks {

constexpr std::size_t kBlock = 64;

// The last three bytes of a block, where its letters do not reach a tag's
// name.
constexpr std::uint64_t kLastThreeBytes = std::uint64_t{7} << 61;

struct BlockMasks {
    std::uint64_t control;  // below 0x20
    std::uint64_t open;     // "<"
    std::uint64_t close;    // ">"
    std::uint64_t blank;    // " "
    std::uint64_t digit;    // "0" to "9"
    // A digit after each byte: the byte after the block too, which is read.
    std::uint64_t digitAfter;
    // For telling, without a look at each tag, which tags may have an
    // effect: the bytes after "<" or "</" that such tags start with.
    std::uint64_t slash;        // "/"
    std::uint64_t letterST;     // s or t, either case
    std::uint64_t letterBH;     // b or h, either case
    std::uint64_t letterP;      // p, either case
    std::uint64_t letterACDIR;  // a, c, d, i or r, either case
};

// What the bytes after each offset name, for a "<" there: bit i is set when
// the bytes from offset i + 1 begin the name given (either case). Exact for
// every offset of the block: the names read up to three bytes past it.
struct TagNames {
    std::uint64_t tr;     // "tr": a line feed anywhere
    std::uint64_t brHrP;  // "br", "hr" or "p": a line feed outside a table
    std::uint64_t td;     // "td": a tab
    // "s" then a, c, d, i or r, or "t" then a, c or i, with or without a
    // "/" before: names only the tag table can tell apart ("script",
    // "table", "title", "strong"...).
    std::uint64_t lookAt;
};

// The digits after each byte, from the digits of the block and the byte
// after it.
inline std::uint64_t digitsAfter(std::uint64_t digit, const unsigned char* after) {
    const bool next = static_cast<unsigned char>(*after - '0') < 10;
    return (digit >> 1) | std::uint64_t{next} << 63;
}

// The bits at offset `from` and above (none when `from` is 64).
inline std::uint64_t bitsFrom(std::size_t from) {
    return from >= 64 ? 0 : ~std::uint64_t{0} << from;
}

}  // namespace block_masks

#endif
