// The x86 registers the text-mode passes and the decoder work in, one type
// per width: 16 bytes of SSE2, 32 of AVX2, and 64 of AVX-512 with its
// compress instruction (VBMI2). Each gives the passes of
// kernels/text_lanes.h their lanes and, where kDecodes is set, the loop of
// kernels/decode_kernel.h its registers.
#ifndef PLAINWRIT_X86_REGISTERS_H
#define PLAINWRIT_X86_REGISTERS_H

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "kernels/byte_words.h"
#include "x86/classify_avx2.h"
#include "x86/classify_sse2.h"
#include "x86/cpu_features.h"
#include "x86/pack.h"

#if defined(PLAINWRIT_X86_KERNELS)

namespace x86 {

struct Sse2Registers {
    static constexpr bool kDecodes = false;
    using Mask = unsigned;  // bit i for the byte at offset i
    static constexpr std::size_t kWidth = 16;
    static constexpr bool kDropsPairs = false;
    PLAINWRIT_TARGET_SSE2 static Mask equal(const unsigned char* at, unsigned char b) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return static_cast<Mask>(x86::bits16(x86::equal16(v, static_cast<char>(b)), 0));
    }
    PLAINWRIT_TARGET_SSE2 static void copy(unsigned char* to, const unsigned char* from) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    }
    static std::size_t first(Mask m) { return byte_words::lowestSetBit(m); }
    static std::size_t firstOrWidth(Mask m) { return byte_words::lowestSetBit(m | (1U << kWidth)); }
};

struct Avx2Registers {
    using Mask = std::uint64_t;  // bit i for the byte at offset i, in the low half
    static constexpr std::size_t kWidth = 32;
    static constexpr bool kDropsPairs = false;
    PLAINWRIT_TARGET_AVX2 static Mask equal(const unsigned char* at, unsigned char b) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        return x86::bits32(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(b))), 0);
    }
    PLAINWRIT_TARGET_AVX2 static void copy(unsigned char* to, const unsigned char* from) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
    }
    static std::size_t first(Mask m) { return byte_words::lowestSetBit(m); }
    static std::size_t firstOrWidth(Mask m) {
        return byte_words::lowestSetBit(m | (std::uint64_t{1} << kWidth));
    }
    // The decoder's steps.
    static constexpr bool kDecodes = true;
    static constexpr std::uint64_t kWhole = 0xFFFFFFFFU;
    struct Bytes {
        __m256i v;
    };

    PLAINWRIT_TARGET_AVX2 static void load(const unsigned char* at, Bytes& bytes) {
        bytes.v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }

    PLAINWRIT_TARGET_AVX2 static std::uint64_t ampersands(const Bytes& bytes) {
        return static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes.v, _mm256_set1_epi8('&'))));
    }

    PLAINWRIT_TARGET_AVX2 static void put(Bytes& bytes, std::size_t at, unsigned char code) {
        const __m256i offsets =
            _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                             20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        const __m256i here = _mm256_cmpeq_epi8(offsets, _mm256_set1_epi8(static_cast<char>(at)));
        bytes.v = _mm256_blendv_epi8(bytes.v, _mm256_set1_epi8(static_cast<char>(code)), here);
    }

    PLAINWRIT_TARGET_AVX2 static unsigned char* storeKept(const Bytes& bytes, std::uint64_t keep,
                                                          unsigned char* out) {
        if (keep == kWhole) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes.v);
            return out + kWidth;
        }
        const __m128i low = _mm256_castsi256_si128(bytes.v);
        const __m128i high = _mm256_extracti128_si256(bytes.v, 1);
        out = compact16(low, static_cast<unsigned>(keep & 0xFFFFU), out);
        return compact16(high, static_cast<unsigned>(keep >> 16), out);
    }
};

#if defined(PLAINWRIT_X86_AVX512)
// As lanes, for reading only: with the compress instruction, a lane with any
// number of CRs and no other stop is stored without those of CR LF pairs in
// one step. For writing, 64-byte lanes measured slower than 32-byte ones
// (a script of short lines: 5.0 against 13.1 GB/s): their stores at any
// offset cross two cache lines, and a lane often holds several line feeds,
// each of which takes a step of its own.
struct Avx512Registers {
    using Mask = std::uint64_t;  // bit i for the byte at offset i
    static constexpr std::size_t kWidth = 64;
    static constexpr bool kDropsPairs = true;
    PLAINWRIT_TARGET_AVX512_COMPRESS static Mask equal(const unsigned char* at, unsigned char b) {
        return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at),
                                      _mm512_set1_epi8(static_cast<char>(b)));
    }
    PLAINWRIT_TARGET_AVX512_COMPRESS static void copy(unsigned char* to,
                                                      const unsigned char* from) {
        _mm512_storeu_si512(to, _mm512_loadu_si512(from));
    }
    // The lane at `at` without the bytes of `dropped`, stored whole at `to`:
    // the compress into a register, then one store, as in the filter.
    // Returns the bytes kept.
    PLAINWRIT_TARGET_AVX512_COMPRESS static std::size_t storeWithout(unsigned char* to,
                                                                     const unsigned char* at,
                                                                     Mask dropped) {
        _mm512_storeu_si512(to, _mm512_maskz_compress_epi8(~dropped, _mm512_loadu_si512(at)));
        return kWidth - static_cast<std::size_t>(__builtin_popcountll(dropped));
    }
    static std::size_t first(Mask m) { return byte_words::lowestSetBit(m); }
    static std::size_t firstOrWidth(Mask m) {
        return m == 0 ? kWidth : byte_words::lowestSetBit(m);
    }
    // The decoder's steps.
    static constexpr bool kDecodes = true;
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
        bytes.v = _mm512_mask_set1_epi8(bytes.v, std::uint64_t{1} << at, static_cast<char>(code));
    }

    PLAINWRIT_TARGET_AVX512_COMPRESS static unsigned char* storeKept(const Bytes& bytes,
                                                                     std::uint64_t keep,
                                                                     unsigned char* out) {
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, bytes.v));
        return out + __builtin_popcountll(keep);
    }
};
#endif

}  // namespace x86

#endif

#endif
