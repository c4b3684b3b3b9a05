// AVX-512 (byte instructions): a block classified whole, each test giving
// its 64-bit mask directly: the marks by compares, and for blocks with a tag
// the names after each offset by table lookups (x86/name_tables.h).
#ifndef PLAINWRIT_X86_CLASSIFY_AVX512_H
#define PLAINWRIT_X86_CLASSIFY_AVX512_H

#include <immintrin.h>

#include <cstdint>

#include "kernels/block_masks.h"
#include "x86/classify_avx2.h"
#include "x86/compare_rows.h"
#include "x86/name_tables.h"

#if defined(PLAINWRIT_X86_AVX512)

namespace x86 {

template <unsigned char c>
PLAINWRIT_TARGET_AVX512 inline __m512i row64(const CompareRows* rows) {
    return _mm512_loadu_si512(rowFor<c>(rows));
}

template <unsigned char c>
PLAINWRIT_TARGET_AVX512 inline std::uint64_t equal64(__m512i bytes, const CompareRows* rows) {
    return _mm512_cmpeq_epi8_mask(bytes, row64<c>(rows));
}

PLAINWRIT_TARGET_AVX512 inline std::uint64_t digits64(__m512i bytes, const CompareRows* rows) {
    return _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, row64<'0'>(rows)), row64<10>(rows));
}

PLAINWRIT_TARGET_AVX512 inline block_masks::BlockMasks classifyWidestMarks(
    const unsigned char* at) {
    const CompareRows* rows = fromMemory(kCompareRows);
    const __m512i v = _mm512_loadu_si512(at);
    block_masks::BlockMasks m{};
    m.control = _mm512_cmplt_epu8_mask(v, row64<0x20>(rows));
    m.open = equal64<'<'>(v, rows);
    m.close = equal64<'>'>(v, rows);
    m.blank = equal64<' '>(v, rows);
    m.digit = digits64(v, rows);
    m.digitAfter = digits64(_mm512_loadu_si512(at + 1), rows);
    return m;
}

// The 64-byte form of lookUp32.
PLAINWRIT_TARGET_AVX512 inline __m512i lookUp64(const unsigned char (&low)[64],
                                                const unsigned char (&high)[64], __m512i bytes,
                                                __m512i lowHalf) {
    const __m512i lows = _mm512_and_si512(bytes, lowHalf);
    const __m512i highs = _mm512_and_si512(_mm512_srli_epi16(bytes, 4), lowHalf);
    return _mm512_and_si512(_mm512_shuffle_epi8(_mm512_loadu_si512(low), lows),
                            _mm512_shuffle_epi8(_mm512_loadu_si512(high), highs));
}

// Whether any bit of `set` is set in each byte.
template <unsigned set>
PLAINWRIT_TARGET_AVX512 inline std::uint64_t anyOf64(__m512i bits) {
    return _mm512_test_epi8_mask(bits, _mm512_set1_epi8(static_cast<char>(set)));
}

// The names after each of the 64 offsets, each name's bits tested straight
// into its mask.
PLAINWRIT_TARGET_AVX512 inline block_masks::TagNames nameTagsWidest(const unsigned char* at) {
    const NameTables* t = fromMemory(kNameTables);
    const __m512i lowHalf = _mm512_loadu_si512(t->lowHalf);
    const __m512i bits = _mm512_and_si512(
        lookUp64(t->firstLow, t->firstHigh, _mm512_loadu_si512(at + 1), lowHalf),
        lookUp64(t->secondLow, t->secondHigh, _mm512_loadu_si512(at + 2), lowHalf));
    const std::uint64_t named = anyOf64<kNameLookAt>(bits);
    // After a "</" at the last offset, the name starts two bytes past the block.
    const std::uint64_t namedNext = (named >> 1) | std::uint64_t{namedAt(at + 65)} << 63;
    return {anyOf64<1U << kNameTrBit>(bits), anyOf64<kNameBrHrP>(bits),
            anyOf64<1U << kNameTdBit>(bits), named | (_mm512_movepi8_mask(bits) & namedNext)};
}

}  // namespace x86

#endif

#endif
