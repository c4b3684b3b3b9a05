// conversion_timing: the in-memory conversion of the benchmark's realistic
// 3 MiB page, by the chosen level of kernels and by each level the processor has, beside
// memcpy of the same page, all in one process. It needs nothing but the
// program's own code, so that the same source builds for every target the
// program ships on (x86-64 and i686 Linux, 32-bit and 64-bit Windows), where
// the benchmark library cannot be built; bench/timing.sh runs the builds one
// after the other and prints their figures side by side.
//
//   conversion_timing [rounds [level]]   the fastest of `rounds` runs each
//                                       (default 40); with a level's name
//                                       (avx2...), that level alone, for a
//                                       profiler
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "kernel_table.h"
#include "markup_filter.h"

namespace {

constexpr std::size_t kPageSize = 3145728;  // the program's read limit

// What the compiler may not drop: a byte of every result is folded into it.
volatile unsigned char gSink;

// The fastest of `rounds` runs: on a shared machine the slower ones measure
// the neighbours.
template <typename Run>
double fastestSeconds(int rounds, Run run) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

const char* build() {
#if defined(_WIN32) && defined(__i386__)
    return "i686 Windows (PE32)";
#elif defined(_WIN32)
    return "x86-64 Windows (PE32+)";
#elif defined(__i386__)
    return "i686 Linux";
#elif defined(__x86_64__)
    return "x86-64 Linux";
#else
    return "other";
#endif
}

void report(const char* name, double seconds, double memcpySeconds) {
    const double gigabytes = static_cast<double>(kPageSize) / 1e9;
    std::printf("%-28s %6.2f GB/s  %6.1f%% of memcpy\n", name, gigabytes / seconds,
                100.0 * memcpySeconds / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 40;
    const char* const only = argc > 2 ? argv[2] : nullptr;
    if (rounds < 1 || argc > 3) {
        std::fprintf(stderr, "usage: conversion_timing [rounds [level]]\n");
        return 2;
    }
    const std::string page = realisticPage(kPageSize);
    // Touched once before timing, so that first-touch faults are not measured.
    std::vector<char> output(kPageSize + 1, 1);

    const double copy = fastestSeconds(rounds, [&] {
        std::memcpy(output.data(), page.data(), kPageSize);
        gSink = static_cast<unsigned char>(gSink + output[kPageSize / 2]);
    });
    std::printf("%s, %zu-byte page, fastest of %d runs\n", build(), kPageSize, rounds);
    report("memcpy", copy, copy);
    if (only == nullptr) {
        const double filter = fastestSeconds(rounds, [&] {
            const std::size_t length = filterMarkup(page.data(), kPageSize, output.data());
            gSink = static_cast<unsigned char>(gSink + output[length / 2]);
        });
        report("filter/page", filter, copy);
    }
    for (const KernelLevel level :
         {KernelLevel::kPortable, KernelLevel::kSse2, KernelLevel::kSsse3, KernelLevel::kAvx2,
          KernelLevel::kAvx512, KernelLevel::kAvx512Compress}) {
        const Kernels* const kernels = kernelsOf(level);
        if (kernels == nullptr) continue;
        if (only != nullptr && std::strcmp(only, kernels->name) != 0) continue;
        const KernelLevel before = useKernelLevel(level);
        const double seconds = fastestSeconds(rounds, [&] {
            const std::size_t length = filterMarkup(page.data(), kPageSize, output.data());
            gSink = static_cast<unsigned char>(gSink + output[length / 2]);
        });
        useKernelLevel(before);
        report((std::string("filter_path/") + kernels->name).c_str(), seconds, copy);
    }
    return 0;
}
