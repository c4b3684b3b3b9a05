// Eight bytes at a time: the word-wide byte tests the markup filter uses to
// find, in one step, the first byte of a word that needs a rule. Every mask
// has the high bit of each flagged byte set and is exact byte by byte (no
// borrow runs from one byte into the next), so masks can be combined and
// shifted freely.
#ifndef PLAINWRIT_KERNELS_BYTE_WORDS_H
#define PLAINWRIT_KERNELS_BYTE_WORDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

// Words and blocks are read with the byte at the lowest address in the
// lowest bits: the word and block tests need a little-endian processor.
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define PLAINWRIT_LITTLE_ENDIAN 1
#endif

namespace byte_words {

// An ASCII upper-case letter in lower case, every other byte unchanged.
constexpr unsigned char foldAscii(unsigned char b) {
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

// `count` bytes of `value` from `row`, where a table is built at compile time.
constexpr void fillBytes(unsigned char* row, std::size_t count, unsigned char value) {
    for (std::size_t i = 0; i < count; ++i) row[i] = value;
}

// Whether `c` is one of the bytes of `set`.
constexpr bool isOneOf(unsigned char c, const char* set) {
    for (; *set != '\0'; ++set) {
        if (static_cast<unsigned char>(*set) == c) return true;
    }
    return false;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

inline std::uint64_t load(const unsigned char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

inline void store(unsigned char* at, std::uint64_t word) { std::memcpy(at, &word, 8); }

// Bytes below `limit` (at most 0x80): bytes of 0x80 and above never are.
inline std::uint64_t below(std::uint64_t word, unsigned char limit) {
    return ~(((word & kLows) + kOnes * (0x80U - limit)) | word) & kHighs;
}

inline std::uint64_t equal(std::uint64_t word, unsigned char b) {
    const std::uint64_t x = word ^ (kOnes * b);
    return ~(((x & kLows) + kLows) | x) & kHighs;
}

inline std::uint64_t digits(std::uint64_t word) { return below(word, '9' + 1) & ~below(word, '0'); }

// foldAscii on each byte of a word.
inline std::uint64_t foldAsciiWord(std::uint64_t word) {
    const std::uint64_t upper = below(word, 'Z' + 1) & ~below(word, 'A');
    return word | (upper >> 2);
}

// Moves each byte's flag to the byte at the next higher address; the flag of
// the byte at the lowest address becomes `first`.
inline std::uint64_t toNextByte(std::uint64_t mask, bool first) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return (mask >> 8) | (first ? std::uint64_t{0x80} << 56 : 0);
#else
    return (mask << 8) | (first ? std::uint64_t{0x80} : 0);
#endif
}

// The offset of the lowest set bit; `bits` is not 0. On 32-bit x86 in two
// halves: a 64-bit count there is a call into the compiler's library, not an
// instruction.
inline std::size_t lowestSetBit(std::uint64_t bits) {
#if defined(__GNUC__) && defined(__i386__)
    const auto low = static_cast<std::uint32_t>(bits);
    return low != 0 ? static_cast<std::size_t>(__builtin_ctz(low))
                    : 32 + static_cast<std::size_t>(
                               __builtin_ctz(static_cast<std::uint32_t>(bits >> 32)));
#elif defined(__GNUC__)
    return static_cast<std::size_t>(__builtin_ctzll(bits));
#else
    std::size_t n = 0;
    while ((bits & 1U) == 0) {
        bits >>= 1;
        ++n;
    }
    return n;
#endif
}

// The offset of the flagged byte at the lowest address; `mask` is not 0.
inline std::size_t firstFlagged(std::uint64_t mask) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return static_cast<std::size_t>(__builtin_clzll(mask)) / 8;
#else
    return lowestSetBit(mask) / 8;
#endif
}

// The bits set: portable, as a processor without the popcount instruction
// would otherwise need a library call.
inline std::size_t countBits(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555ULL;
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<std::size_t>((bits * 0x0101010101010101ULL) >> 56);
}

}  // namespace byte_words

#endif
