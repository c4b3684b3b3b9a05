// Packing a block's kept bytes with x86 instructions, bit i of `keep` for
// the byte at offset i, in order, to `out`, with the same bytes as the
// portable packing (kernels/block_pack.h, whose room they keep to):
//   compactShufflePatched16 - SSSE3 byte shuffles picked from a table, one
//                    per eight bytes, with a tag's line feed or tab put in
//                    first;
//   compactShufflePatched - the same shuffles for a caller compiled for
//                    AVX2, with the line feeds and tabs put in 32 bytes at
//                    a time;
//   compactCompressPatched - AVX-512 VBMI2: the whole block in one compress
//                    instruction, with a tag's line feed or tab put in first.
#ifndef PLAINWRIT_X86_PACK_H
#define PLAINWRIT_X86_PACK_H

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/block_masks.h"
#include "x86/cpu_features.h"

#if defined(PLAINWRIT_X86_KERNELS)

namespace x86 {

// For each eight-bit mask: the offsets of its set bits in ascending order,
// then filler; and how many bits it has.
struct ShuffleTables {
    std::array<std::array<unsigned char, 8>, 256> offsets;
    std::array<unsigned char, 256> counts;
};

constexpr ShuffleTables buildShuffleTables() {
    ShuffleTables t{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned n = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((mask >> bit & 1U) != 0) t.offsets[mask][n++] = static_cast<unsigned char>(bit);
        }
        t.counts[mask] = static_cast<unsigned char>(n);
    }
    return t;
}

constexpr ShuffleTables kShuffle = buildShuffleTables();

// The kept bytes of 16, by the 16 bits of `keep`. Stores 16 bytes at most.
PLAINWRIT_TARGET_SSSE3 inline unsigned char* compact16(__m128i v, unsigned keep,
                                                       unsigned char* out) {
    const unsigned low = keep & 0xFFU;
    const unsigned high = keep >> 8;
    const __m128i lowPick =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kShuffle.offsets[low].data()));
    const __m128i highPick =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kShuffle.offsets[high].data()));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, lowPick));
    out += kShuffle.counts[low];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                     _mm_shuffle_epi8(_mm_srli_si128(v, 8), highPick));
    return out + kShuffle.counts[high];
}

PLAINWRIT_TARGET_SSSE3 inline unsigned char* compact16(const unsigned char* at, unsigned keep,
                                                       unsigned char* out) {
    return compact16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), keep, out);
}

// Each bit of `bits` as a byte of all ones or all zeros: each of its two
// bytes goes to eight bytes, and each of those tests its own bit.
PLAINWRIT_TARGET_SSSE3 inline __m128i expandBits16(unsigned bits) {
    const __m128i repeated =
        _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)),
                         _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
    const __m128i bit = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
    return _mm_cmpeq_epi8(_mm_and_si128(repeated, bit), bit);
}

// Sixteen bytes with a line feed in place of each byte of `appended`, a tab
// where `tabs` has it too, packed by `keep`.
PLAINWRIT_TARGET_SSSE3 inline unsigned char* compact16Patched(const unsigned char* at,
                                                              unsigned keep, unsigned appended,
                                                              unsigned tabs, unsigned char* out) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // '\n' less one is '\t'; no blend instruction before SSE4.1. No branch
    // on whether there is a tag: a part of a block holds one at random.
    const __m128i fill = _mm_add_epi8(_mm_set1_epi8('\n'), expandBits16(tabs));
    const __m128i where = expandBits16(appended);
    return compact16(_mm_or_si128(_mm_and_si128(where, fill), _mm_andnot_si128(where, bytes)), keep,
                     out);
}

// The kept bytes of a block with a tag's line feed or tab put in first, in
// the registers: no loop and no branch per tag, where patching the output
// after the packing takes a branch that the tags of ordinary text make at
// random. `lineFeeds` and `tabs` lie within `keep`.
PLAINWRIT_TARGET_SSSE3 inline unsigned char* compactShufflePatched16(const unsigned char* block,
                                                                     std::uint64_t keep,
                                                                     std::uint64_t lineFeeds,
                                                                     std::uint64_t tabs,
                                                                     unsigned char* out) {
    const std::uint64_t appended = lineFeeds | tabs;
    if ((keep & ~appended) == ~std::uint64_t{0}) {
        std::memcpy(out, block, block_masks::kBlock);
        return out + block_masks::kBlock;
    }
    for (unsigned shift = 0; shift < block_masks::kBlock; shift += 16) {
        out = compact16Patched(block + shift, static_cast<unsigned>(keep >> shift & 0xFFFFU),
                               static_cast<unsigned>(appended >> shift & 0xFFFFU),
                               static_cast<unsigned>(tabs >> shift & 0xFFFFU), out);
    }
    return out;
}

// Each bit of `bits` as a byte of all ones or all zeros: each byte of the
// word goes to eight bytes, and each of those tests its own bit.
PLAINWRIT_TARGET_AVX2 inline __m256i expandBits32(std::uint32_t bits) {
    const __m256i repeated =
        _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                             2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
    return _mm256_cmpeq_epi8(_mm256_and_si256(repeated, bit), bit);
}

// A line feed in place of each byte of `appended`, a tab where `tabs` has
// it too: '\n' less one is '\t'.
PLAINWRIT_TARGET_AVX2 inline __m256i patch32(__m256i bytes, std::uint32_t appended,
                                             std::uint32_t tabs) {
    const __m256i fill = _mm256_add_epi8(_mm256_set1_epi8('\n'), expandBits32(tabs));
    return _mm256_blendv_epi8(bytes, fill, expandBits32(appended));
}

// The same with the line feeds and tabs put in 32 bytes at a time.
PLAINWRIT_TARGET_AVX2 inline unsigned char* compactShufflePatched(const unsigned char* block,
                                                                  std::uint64_t keep,
                                                                  std::uint64_t lineFeeds,
                                                                  std::uint64_t tabs,
                                                                  unsigned char* out) {
    const std::uint64_t appended = lineFeeds | tabs;
    if ((keep & ~appended) == ~std::uint64_t{0}) {
        // Text with no tag.
        std::memcpy(out, block, block_masks::kBlock);
        return out + block_masks::kBlock;
    }
    const __m256i low =
        patch32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block)),
                static_cast<std::uint32_t>(appended), static_cast<std::uint32_t>(tabs));
    const __m256i high =
        patch32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32)),
                static_cast<std::uint32_t>(appended >> 32), static_cast<std::uint32_t>(tabs >> 32));
    out = compact16(_mm256_castsi256_si128(low), static_cast<unsigned>(keep & 0xFFFFU), out);
    out = compact16(_mm256_extracti128_si256(low, 1), static_cast<unsigned>(keep >> 16 & 0xFFFFU),
                    out);
    out = compact16(_mm256_castsi256_si128(high), static_cast<unsigned>(keep >> 32 & 0xFFFFU), out);
    return compact16(_mm256_extracti128_si256(high, 1), static_cast<unsigned>(keep >> 48), out);
}

#if defined(PLAINWRIT_X86_AVX512)

// With a line feed in place of each byte of `lineFeeds` and a tab in place
// of each of `tabs`, put in before the packing: no loop and no branch per
// tag. The compress goes into a register, then one store: the form of the
// instruction that stores to memory is much slower on some processors.
PLAINWRIT_TARGET_AVX512_COMPRESS inline unsigned char* compactCompressPatched(
    const unsigned char* block, std::uint64_t keep, std::uint64_t lineFeeds, std::uint64_t tabs,
    unsigned char* out) {
    __m512i bytes = _mm512_loadu_si512(block);
    bytes = _mm512_mask_mov_epi8(bytes, lineFeeds, _mm512_set1_epi8('\n'));
    bytes = _mm512_mask_mov_epi8(bytes, tabs, _mm512_set1_epi8('\t'));
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, bytes));
    return out + __builtin_popcountll(keep);
}

#endif

}  // namespace x86

#endif

#endif
