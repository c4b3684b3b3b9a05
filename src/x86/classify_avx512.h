// AVX-512 (byte instructions): a block classified whole, each test giving
// its 64-bit mask directly; the marks and the letters in two steps.
#ifndef PLAINWRIT_X86_CLASSIFY_AVX512_H
#define PLAINWRIT_X86_CLASSIFY_AVX512_H

#include <immintrin.h>

#include <cstdint>

#include "kernels/block_masks.h"
#include "x86/compare_rows.h"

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

PLAINWRIT_TARGET_AVX512 inline void addLettersWidest(const unsigned char* at,
                                                     block_masks::BlockMasks& m) {
    const CompareRows* rows = fromMemory(kCompareRows);
    const __m512i v = _mm512_loadu_si512(at);
    const __m512i folded = _mm512_or_si512(v, row64<0x20>(rows));
    m.slash = equal64<'/'>(v, rows);
    m.letterT = equal64<'t'>(folded, rows);
    m.letterR = equal64<'r'>(folded, rows);
    m.letterD = equal64<'d'>(folded, rows);
    m.letterST = equal64<'s'>(folded, rows) | m.letterT;
    m.letterBH = equal64<'b'>(folded, rows) | equal64<'h'>(folded, rows);
    m.letterP = equal64<'p'>(folded, rows);
    m.letterACDIR = equal64<'a'>(folded, rows) | equal64<'c'>(folded, rows) | m.letterD |
                    equal64<'i'>(folded, rows) | m.letterR;
}

PLAINWRIT_TARGET_AVX512 inline block_masks::TagNames nameTagsWidest(const unsigned char* at) {
    block_masks::BlockMasks m{};
    addLettersWidest(at, m);
    return block_masks::namesFromLetters(m);
}

}  // namespace x86

#endif

#endif
