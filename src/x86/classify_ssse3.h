// SSSE3: the names after each offset of a block by the table lookups of the
// AVX2 classification (x86/name_tables.h), sixteen bytes at a time.
#ifndef PLAINWRIT_X86_CLASSIFY_SSSE3_H
#define PLAINWRIT_X86_CLASSIFY_SSSE3_H

#include <tmmintrin.h>

#include <cstdint>

#include "kernels/block_masks.h"
#include "x86/classify_sse2.h"
#include "x86/compare_rows.h"
#include "x86/cpu_features.h"
#include "x86/name_tables.h"

#if defined(PLAINWRIT_X86_KERNELS)

namespace x86 {

PLAINWRIT_TARGET_SSSE3 inline __m128i lookUp16(const unsigned char (&low)[64],
                                               const unsigned char (&high)[64], __m128i bytes,
                                               __m128i lowHalf) {
    const __m128i lows = _mm_and_si128(bytes, lowHalf);
    const __m128i highs = _mm_and_si128(_mm_srli_epi16(bytes, 4), lowHalf);
    return _mm_and_si128(_mm_shuffle_epi8(load16(low), lows),
                         _mm_shuffle_epi8(load16(high), highs));
}

// The names after sixteen offsets into bits `shift` to `shift` + 15.
PLAINWRIT_TARGET_SSSE3 inline void nameTags16(const unsigned char* at, unsigned shift,
                                              const NameTables* t, block_masks::TagNames& names,
                                              std::uint64_t& slash) {
    const __m128i lowHalf = load16(t->lowHalf);
    const __m128i bits =
        _mm_and_si128(lookUp16(t->firstLow, t->firstHigh, load16(at + 1), lowHalf),
                      lookUp16(t->secondLow, t->secondHigh, load16(at + 2), lowHalf));
    // A single bit shifted to the top of its byte; a set of bits added up
    // into it.
    names.tr |= bits16(_mm_slli_epi16(bits, 7 - kNameTrBit), shift);
    names.td |= bits16(_mm_slli_epi16(bits, 7 - kNameTdBit), shift);
    names.brHrP |=
        bits16(_mm_add_epi8(_mm_and_si128(bits, load16(t->brHrP)), load16(t->brHrPTop)), shift);
    names.lookAt |=
        bits16(_mm_add_epi8(_mm_and_si128(bits, load16(t->lookAt)), load16(t->lookAtTop)), shift);
    slash |= bits16(bits, shift);
}

PLAINWRIT_TARGET_SSSE3 inline block_masks::TagNames nameTagsVectors(const unsigned char* at) {
    const NameTables* t = fromMemory(kNameTables);
    block_masks::TagNames names{};
    std::uint64_t slash = 0;
    nameTags16(at, 0, t, names, slash);
    nameTags16(at + 16, 16, t, names, slash);
    nameTags16(at + 32, 32, t, names, slash);
    nameTags16(at + 48, 48, t, names, slash);
    // After a "</" at the last offset, the name starts two bytes past the block.
    const std::uint64_t named = names.lookAt;
    const std::uint64_t namedNext = (named >> 1) | std::uint64_t{namedAt(at + 65)} << 63;
    names.lookAt = named | (slash & namedNext);
    return names;
}

}  // namespace x86

#endif

#endif
