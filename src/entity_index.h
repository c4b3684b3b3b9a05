// Finding a reference in the decoder's table: the bytes between "&" and ";"
// packed into one integer, with their count on top, as the key of a small
// open-address hash index built at compile time (entities.cpp). Finding the
// row for an "&" costs one word-wide look for the ";" and one or two key
// comparisons, never a walk over all 196 names. Inline, for every form of
// the decoder's loop.
#ifndef PLAINWRIT_ENTITY_INDEX_H
#define PLAINWRIT_ENTITY_INDEX_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "entities.h"
#include "kernels/byte_words.h"

namespace entity_index {

// Every name is "&", two to six bytes, ";".
constexpr std::size_t kMinKeyBytes = 2;
constexpr std::size_t kMaxKeyBytes = 6;
constexpr std::size_t kMaxNameBytes = kMaxKeyBytes + 2;
static_assert(kMaxNameBytes == kLongestReference, "the header tells callers how much is left");

constexpr std::uint64_t packKey(const char* bytes, std::size_t count) {
    std::uint64_t key = static_cast<std::uint64_t>(count) << 56;
    for (std::size_t i = 0; i < count; ++i) {
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return key;
}

constexpr unsigned kIndexBits = 9;
constexpr std::size_t kIndexSize = std::size_t{1} << kIndexBits;  // over twice the rows

constexpr std::size_t slotOf(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - kIndexBits));
}

struct EntityIndex {
    std::array<std::uint64_t, kIndexSize> keys{};  // 0 marks a free slot
    std::array<unsigned char, kIndexSize> codes{};
    std::size_t longestProbe = 0;
};

// Built from the table at compile time, in entities.cpp.
extern const EntityIndex kIndex;

inline std::size_t findInIndex(std::uint64_t key, std::size_t count, unsigned char* code) {
    for (std::size_t slot = slotOf(key); kIndex.keys[slot] != 0; slot = (slot + 1) % kIndexSize) {
        if (kIndex.keys[slot] == key) {
            *code = kIndex.codes[slot];
            return count + 2;
        }
    }
    return 0;
}

// `at` points to an "&" before `end` (the terminator). Returns the length of
// the reference found there and its code, or 0 when the table has none.
inline std::size_t matchReference(const unsigned char* at, const unsigned char* end,
                                  unsigned char* code) {
#if defined(PLAINWRIT_LITTLE_ENDIAN)
    // With eight bytes after the "&" in reach (the terminator at worst), one
    // word finds the ";" and, masked to the bytes before it, is the key.
    if (end - at >= 8) {
        const std::uint64_t word = byte_words::load(at + 1);
        const std::uint64_t semicolons = byte_words::equal(word, ';');
        if (semicolons == 0) return 0;
        const std::size_t count = byte_words::firstFlagged(semicolons);
        if (count < kMinKeyBytes || count > kMaxKeyBytes) return 0;
        const std::uint64_t packed = word & ((std::uint64_t{1} << (8 * count)) - 1);
        return findInIndex(packed | (static_cast<std::uint64_t>(count) << 56), count, code);
    }
#endif
    std::uint64_t packed = 0;
    std::size_t count = 0;
    for (const unsigned char* p = at + 1; p < end; ++p, ++count) {
        if (*p == ';') {
            if (count < kMinKeyBytes) return 0;
            return findInIndex(packed | (static_cast<std::uint64_t>(count) << 56), count, code);
        }
        // GCOVR_EXCL_BR_START: reached only where the word path above is not built
        if (count == kMaxKeyBytes) return 0;
        // GCOVR_EXCL_BR_STOP
        packed |= static_cast<std::uint64_t>(*p) << (8 * count);
    }
    return 0;
}

}  // namespace entity_index

#endif
