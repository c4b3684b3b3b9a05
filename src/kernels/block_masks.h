// A block of text as bit masks, one bit per byte (bit i for the byte at
// offset i): what each level's classification gives the block kernel, and
// the mask arithmetic every level shares.
#ifndef PLAINWRIT_KERNELS_BLOCK_MASKS_H
#define PLAINWRIT_KERNELS_BLOCK_MASKS_H

#include <cstddef>
#include <cstdint>

namespace block_masks {

constexpr std::size_t kBlock = 64;

// The last three bytes of a block, where the masks do not reach a tag's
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
    // For deciding the short effect tags ("<tr", "<td", "<br", "<hr", "<p")
    // by masks alone.
    std::uint64_t letterT;  // t, either case
    std::uint64_t letterR;  // r, either case
    std::uint64_t letterD;  // d, either case
};

// What the bytes after each offset name, for a "<" there: bit i is set when
// the bytes from offset i + 1 begin the name given (either case). Exact for
// offsets 0 to 60: a tag that starts in the last three bytes is left to the
// next block.
struct TagNames {
    std::uint64_t tr;     // "tr": a line feed anywhere
    std::uint64_t brHrP;  // "br", "hr" or "p": a line feed outside a table
    std::uint64_t td;     // "td": a tab
    // "s" then a, c, d, i or r, or "t" then a, c or i, with or without a
    // "/" before: names only the tag table can tell apart ("script",
    // "table", "title", "strong"...).
    std::uint64_t lookAt;
};

// The names, from the letter masks of a block.
inline TagNames namesFromLetters(const BlockMasks& m) {
    const std::uint64_t t = m.letterT >> 1;
    const std::uint64_t r = m.letterR >> 2;
    const std::uint64_t letterS = m.letterST & ~m.letterT;
    const std::uint64_t letterACI = m.letterACDIR & ~(m.letterD | m.letterR);
    const std::uint64_t named = ((letterS >> 1) & (m.letterACDIR >> 2)) | (t & (letterACI >> 2));
    return {t & r, (((m.letterBH >> 1) & r) | (m.letterP >> 1)), t & (m.letterD >> 2),
            named | ((m.slash >> 1) & (named >> 1))};
}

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
