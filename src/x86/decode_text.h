// The decoder's registers on x86: 32 bytes of AVX2, and 64 of AVX-512 with
// its compress instruction (VBMI2). The loop over them is
// kernels/decode_kernel.h.
#ifndef PLAINWRIT_X86_DECODE_TEXT_H
#define PLAINWRIT_X86_DECODE_TEXT_H

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "x86/cpu_features.h"
#include "x86/pack.h"

#if defined(PLAINWRIT_X86_KERNELS)

namespace x86 {

// Avx2Text holds one 32-byte register; kWhole is the keep mask with all 32 bits set, which
// storeKept treats as keep everything.
struct Avx2Text {
    static constexpr std::size_t kWidth = 32;
    static constexpr std::uint64_t kWhole = 0xFFFFFFFFU;
    struct Bytes {
        __m256i v;
    };

    PLAINWRIT_TARGET_AVX2 static void load(const unsigned char* at, Bytes& bytes) {
        bytes.v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }

    PLAINWRIT_TARGET_AVX2 static std::uint64_t ampersands(const Bytes& bytes) {
        // The cast to uint32_t stops movemask's sign bit from spreading into the upper 32 bits
        // when byte 31 is an ampersand.
        return static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes.v, _mm256_set1_epi8('&'))));
    }

    PLAINWRIT_TARGET_AVX2 static void put(Bytes& bytes, std::size_t at, unsigned char code) {
        const __m256i offsets =
            _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                             20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        // For `at` below 32, exactly one lane of the offsets 0 to 31 equals `at`, so the blend
        // puts `code` into that lane only. For example, `at` = 5 replaces byte 5.
        const __m256i here = _mm256_cmpeq_epi8(offsets, _mm256_set1_epi8(static_cast<char>(at)));
        bytes.v = _mm256_blendv_epi8(bytes.v, _mm256_set1_epi8(static_cast<char>(code)), here);
    }

    PLAINWRIT_TARGET_AVX2 static unsigned char* storeKept(const Bytes& bytes, std::uint64_t keep,
                                                          unsigned char* out) {
        // A full keep mask stores the register whole and skips both compactions.
        if (keep == kWhole) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes.v);
            return out + kWidth;
        }
        const __m128i low = _mm256_castsi256_si128(bytes.v);
        const __m128i high = _mm256_extracti128_si256(bytes.v, 1);
        // Each 16-byte half is compacted with its own 16 bits of `keep`: bits 0 to 15 for the low
        // half, 16 to 31 for the high. Because compact16 returns the advanced pointer, the high
        // half's bytes follow the low half's directly.
        out = compact16(low, static_cast<unsigned>(keep & 0xFFFFU), out);
        return compact16(high, static_cast<unsigned>(keep >> 16), out);
    }
};

#if defined(PLAINWRIT_X86_AVX512)
struct Avx512Text {
    static constexpr std::size_t kWidth = 64;
    static constexpr std::uint64_t kWhole = ~std::uint64_t{0};
    struct Bytes {
        __m512i v;
    };

    PLAINWRIT_TARGET_AVX512_COMPRESS static void load(const unsigned char* at, Bytes& bytes) {
        bytes.v = _mm512_loadu_si512(at);
    }

    PLAINWRIT_TARGET_AVX512_COMPRESS static std::uint64_t ampersands(const Bytes& bytes) {
        return _mm512_cmpeq_epi8_mask(bytes.v, _mm512_set1_epi8('&'));
    }

    PLAINWRIT_TARGET_AVX512_COMPRESS static void put(Bytes& bytes, std::size_t at,
                                                     unsigned char code) {
        // The one-bit mask writes `code` into lane `at` alone, so `at` must be below 64.
        bytes.v = _mm512_mask_set1_epi8(bytes.v, std::uint64_t{1} << at, static_cast<char>(code));
    }

    PLAINWRIT_TARGET_AVX512_COMPRESS static unsigned char* storeKept(const Bytes& bytes,
                                                                     std::uint64_t keep,
                                                                     unsigned char* out) {
        // The compress moves the kept bytes to the front and zeroes the rest, but all 64 bytes are
        // stored, so `out` needs 64 bytes of room. The pointer advances only by the kept count:
        // three bits set gives out + 3.
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, bytes.v));
        return out + __builtin_popcountll(keep);
    }
};
#endif

}  // namespace x86

#endif

#endif
