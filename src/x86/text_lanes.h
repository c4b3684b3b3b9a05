// The text-mode passes' lanes on x86: 16 bytes of SSE2, 32 of AVX2, and 64
// of AVX-512 with its compress instruction (VBMI2) for reading. The
// passes themselves are kernels/text_lanes.h.
#ifndef PLAINWRIT_X86_TEXT_LANES_H
#define PLAINWRIT_X86_TEXT_LANES_H

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "kernels/byte_words.h"
#include "x86/classify_avx2.h"
#include "x86/classify_sse2.h"
#include "x86/cpu_features.h"

#if defined(PLAINWRIT_X86_KERNELS)

namespace x86 {

struct VectorLanes {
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

struct WideLanes {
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
};

#if defined(PLAINWRIT_X86_AVX512)
// For reading only, with the compress instruction (VBMI2): a lane with any
// number of CRs and no other stop is stored without those of CR LF pairs in
// one step. For writing, 64-byte lanes measured slower than 32-byte ones
// (a script of short lines: 5.0 against 13.1 GB/s): their stores at any
// offset cross two cache lines, and a lane often holds several line feeds,
// each of which takes a step of its own.
struct WidestLanes {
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
};
#endif

}  // namespace x86

#endif

#endif
