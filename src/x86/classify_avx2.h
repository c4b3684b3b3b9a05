// AVX2: a block classified 32 bytes at a time, the marks every block needs
// and, for blocks with a tag, the names after each offset by table lookups.
#ifndef PLAINWRIT_X86_CLASSIFY_AVX2_H
#define PLAINWRIT_X86_CLASSIFY_AVX2_H

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "kernels/block_masks.h"
#include "x86/compare_rows.h"
#include "x86/cpu_features.h"
#include "x86/name_tables.h"

#if defined(PLAINWRIT_X86_KERNELS)

namespace x86 {

template <unsigned char c>
PLAINWRIT_TARGET_AVX2 inline __m256i row32(const CompareRows* rows) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowFor<c>(rows)));
}

PLAINWRIT_TARGET_AVX2 inline std::uint64_t bits32(__m256i flags, unsigned shift) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(flags)))
           << shift;
}

template <unsigned char c>
PLAINWRIT_TARGET_AVX2 inline __m256i equal32(__m256i bytes, const CompareRows* rows) {
    return _mm256_cmpeq_epi8(bytes, row32<c>(rows));
}

PLAINWRIT_TARGET_AVX2 inline __m256i digits32(__m256i bytes, const CompareRows* rows) {
    const __m256i fromZero = _mm256_sub_epi8(bytes, row32<'0'>(rows));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(fromZero, row32<9>(rows)), fromZero);
}

// The marks every block needs: control bytes, "<", ">", blanks and digits.
PLAINWRIT_TARGET_AVX2 inline void classifyMarks32(const unsigned char* at, unsigned shift,
                                                  const CompareRows* rows,
                                                  block_masks::BlockMasks& m) {
    const __m256i lastControl = row32<0x1F>(rows);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    m.control |= bits32(_mm256_cmpeq_epi8(_mm256_max_epu8(v, lastControl), lastControl), shift);
    m.open |= bits32(equal32<'<'>(v, rows), shift);
    m.close |= bits32(equal32<'>'>(v, rows), shift);
    m.blank |= bits32(equal32<' '>(v, rows), shift);
    m.digit |= bits32(digits32(v, rows), shift);
}

// The marks only: the names come from nameTagsWide, for blocks with a tag.
PLAINWRIT_TARGET_AVX2 inline block_masks::BlockMasks classifyWideMarks(const unsigned char* at) {
    const CompareRows* rows = fromMemory(kCompareRows);
    block_masks::BlockMasks m{};
    classifyMarks32(at, 0, rows, m);
    classifyMarks32(at + 32, 32, rows, m);
    // Loaded again one byte on, rather than shifted in from the byte after.
    for (unsigned half = 0; half < 64; half += 32) {
        const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + half + 1));
        m.digitAfter |= bits32(digits32(after, rows), half);
    }
    return m;
}

PLAINWRIT_TARGET_AVX2 inline __m256i load32(const unsigned char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

PLAINWRIT_TARGET_AVX2 inline __m256i lookUp32(const unsigned char (&low)[64],
                                              const unsigned char (&high)[64], __m256i bytes,
                                              __m256i lowHalf) {
    const __m256i lows = _mm256_and_si256(bytes, lowHalf);
    const __m256i highs = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowHalf);
    return _mm256_and_si256(_mm256_shuffle_epi8(load32(low), lows),
                            _mm256_shuffle_epi8(load32(high), highs));
}

// Whether any of the bits of `set` is set in each byte, into the top bit.
PLAINWRIT_TARGET_AVX2 inline std::uint64_t anyOf32(__m256i bits, const unsigned char (&set)[64],
                                                   const unsigned char (&top)[64], unsigned shift) {
    return bits32(_mm256_add_epi8(_mm256_and_si256(bits, load32(set)), load32(top)), shift);
}

// The name bits of the 32 offsets from `at`.
PLAINWRIT_TARGET_AVX2 inline __m256i nameBits32(const unsigned char* at, const NameTables* t) {
    const __m256i lowHalf = load32(t->lowHalf);
    const __m256i first = lookUp32(t->firstLow, t->firstHigh, load32(at + 1), lowHalf);
    const __m256i second = lookUp32(t->secondLow, t->secondHigh, load32(at + 2), lowHalf);
    return _mm256_and_si256(first, second);
}

// A single bit of each byte, shifted to its top: the shift works on 16-bit
// lanes, but only the top bit of each byte is taken.
template <unsigned bit>
PLAINWRIT_TARGET_AVX2 inline std::uint64_t oneBit64(__m256i low, __m256i high) {
    return bits32(_mm256_slli_epi16(low, 7 - bit), 0) |
           bits32(_mm256_slli_epi16(high, 7 - bit), 32);
}

// Written out for both halves, so that every shift is a constant.
PLAINWRIT_TARGET_AVX2 inline block_masks::TagNames nameTagsWide(const unsigned char* at) {
    const NameTables* t = fromMemory(kNameTables);
    const __m256i low = nameBits32(at, t);
    const __m256i high = nameBits32(at + 32, t);
    const std::uint64_t slash = bits32(low, 0) | bits32(high, 32);
    const std::uint64_t named =
        anyOf32(low, t->lookAt, t->lookAtTop, 0) | anyOf32(high, t->lookAt, t->lookAtTop, 32);
    // After a "</" at the last offset, the name starts two bytes past the block.
    const std::uint64_t namedNext = (named >> 1) | std::uint64_t{namedAt(at + 65)} << 63;
    return {oneBit64<kNameTrBit>(low, high),
            anyOf32(low, t->brHrP, t->brHrPTop, 0) | anyOf32(high, t->brHrP, t->brHrPTop, 32),
            oneBit64<kNameTdBit>(low, high), named | (slash & namedNext)};
}

}  // namespace x86

#endif

#endif
