// SSE2: a block classified sixteen bytes at a time into its masks.
#ifndef PLAINWRIT_X86_CLASSIFY_SSE2_H
#define PLAINWRIT_X86_CLASSIFY_SSE2_H

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "kernels/block_masks.h"
#include "x86/cpu_features.h"

#if defined(PLAINWRIT_X86_KERNELS)

namespace x86 {

PLAINWRIT_TARGET_SSE2 inline std::uint64_t bits16(__m128i flags, unsigned shift) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(flags))) << shift;
}

PLAINWRIT_TARGET_SSE2 inline __m128i equal16(__m128i bytes, char c) {
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c));
}

// The marks every block needs, sixteen bytes into bits `shift` to
// `shift` + 15 of each mask: control bytes, "<", ">", blanks and digits.
PLAINWRIT_TARGET_SSE2 inline void classifyMarks16(__m128i v, unsigned shift,
                                                  block_masks::BlockMasks& m) {
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    const __m128i fromZero = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    m.control |= bits16(_mm_cmpeq_epi8(_mm_max_epu8(v, lastControl), lastControl), shift);
    m.open |= bits16(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), shift);
    m.close |= bits16(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')), shift);
    m.blank |= bits16(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), shift);
    m.digit |= bits16(_mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero), shift);
}

// The letters that tags with an effect begin with, for the level that has
// no table lookup to name them.
PLAINWRIT_TARGET_SSE2 inline void classifyLetters16(__m128i v, unsigned shift,
                                                    block_masks::BlockMasks& m) {
    const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
    m.slash |= bits16(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')), shift);
    m.letterST |= bits16(_mm_or_si128(equal16(folded, 's'), equal16(folded, 't')), shift);
    m.letterBH |= bits16(_mm_or_si128(equal16(folded, 'b'), equal16(folded, 'h')), shift);
    m.letterP |= bits16(equal16(folded, 'p'), shift);
    m.letterACDIR |=
        bits16(_mm_or_si128(_mm_or_si128(_mm_or_si128(equal16(folded, 'a'), equal16(folded, 'c')),
                                         _mm_or_si128(equal16(folded, 'd'), equal16(folded, 'i'))),
                            equal16(folded, 'r')),
               shift);
}

PLAINWRIT_TARGET_SSE2 inline __m128i load16(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Written out four times so that every shift is a constant.
PLAINWRIT_TARGET_SSE2 inline block_masks::BlockMasks classifyVectorMarks(const unsigned char* at) {
    block_masks::BlockMasks m{};
    classifyMarks16(load16(at), 0, m);
    classifyMarks16(load16(at + 16), 16, m);
    classifyMarks16(load16(at + 32), 32, m);
    classifyMarks16(load16(at + 48), 48, m);
    m.digitAfter = block_masks::digitsAfter(m.digit, at + block_masks::kBlock);
    return m;
}

PLAINWRIT_TARGET_SSE2 inline block_masks::BlockMasks classifyVectors(const unsigned char* at) {
    block_masks::BlockMasks m = classifyVectorMarks(at);
    classifyLetters16(load16(at), 0, m);
    classifyLetters16(load16(at + 16), 16, m);
    classifyLetters16(load16(at + 32), 32, m);
    classifyLetters16(load16(at + 48), 48, m);
    return m;
}

}  // namespace x86

#endif

#endif
