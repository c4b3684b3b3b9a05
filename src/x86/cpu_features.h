// What an x86 processor, with its system, lets the conversion's kernels use,
// and the instructions each level of them is compiled for. The features are
// read once, on first use: from the C library's own survey, made at
// start-up, where it offers one (glibc on Linux), and otherwise from the
// processor itself, with only the few questions the levels ask, each of
// which is slow in a virtual machine.
#ifndef PLAINWRIT_X86_CPU_FEATURES_H
#define PLAINWRIT_X86_CPU_FEATURES_H

// The x86 levels are built by GCC and Clang, function by function for
// their instructions, so that a program built for any x86 processor still
// has them all and takes the one its processor runs.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define PLAINWRIT_X86_KERNELS 1
// The AVX-512 levels, unless the build leaves them out (the coverage gate
// on a processor without them, where none of their lines could run).
#if !defined(PLAINWRIT_WITHOUT_AVX512)
#define PLAINWRIT_X86_AVX512 1
#endif
#endif

#if defined(PLAINWRIT_X86_KERNELS)

#define PLAINWRIT_TARGET_SSE2 __attribute__((target("sse2")))
#define PLAINWRIT_TARGET_SSSE3 __attribute__((target("ssse3")))
#define PLAINWRIT_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define PLAINWRIT_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx2,bmi,bmi2,popcnt")))
#define PLAINWRIT_TARGET_AVX512_COMPRESS \
    __attribute__((target("avx512f,avx512bw,avx512vbmi2,avx2,bmi,bmi2,popcnt")))

namespace x86 {

struct CpuFeatures {
    bool sse2;
    bool ssse3;
    bool popcnt;
    bool bmi;
    bool bmi2;
    bool avx2;  // the AVX and AVX-512 ones only where the system saves their registers
    bool avx512f;
    bool avx512bw;
    bool avx512vbmi2;
};

const CpuFeatures& cpuFeatures();

// Whether each level can run here. SSE2 is part of every 64-bit x86
// processor, and of any build told to assume it.
inline bool haveSse2() {
#if defined(__SSE2__)
    return true;
#else
    return cpuFeatures().sse2;
#endif
}

inline bool haveSsse3() { return cpuFeatures().ssse3; }

// GCOVR_EXCL_BR_START: a processor without these is needed for the other outcomes
inline bool haveAvx2() {
    const CpuFeatures& has = cpuFeatures();
    return has.avx2 && has.bmi && has.bmi2 && has.popcnt;
}

inline bool haveAvx512() { return cpuFeatures().avx512f && cpuFeatures().avx512bw && haveAvx2(); }

inline bool haveAvx512Compress() { return cpuFeatures().avx512vbmi2 && haveAvx512(); }
// GCOVR_EXCL_BR_STOP

}  // namespace x86

#endif

#endif
