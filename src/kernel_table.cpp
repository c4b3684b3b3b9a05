// The one place that chooses among the levels of kernels.
#include "kernel_table.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "kernel_rows.h"

namespace {

// By level, where this build has it.
const Kernels* const kRows[] = {
    &kPortableKernels,
#if defined(PLAINWRIT_X86_KERNELS)
    &x86::kSse2Kernels,   &x86::kSsse3Kernels,          &x86::kAvx2Kernels,
#if defined(PLAINWRIT_X86_AVX512)
    &x86::kAvx512Kernels, &x86::kAvx512CompressKernels,
#endif
#endif
};

// Fastest first, as measured on the benchmark's page. A 32-bit x86 build
// has eight general registers, too few for a block's 64-bit masks, which it
// holds in pairs and spills; the AVX-512 levels, whose masks go through
// memory on their way to and from the mask registers, fall below AVX2 there
// (0.78 against 1.23 GB/s for the 32-bit Windows program on an AVX-512
// processor), so it takes AVX2 first.
constexpr KernelLevel kFastestFirst[] = {
#if defined(__i386__)
    KernelLevel::kAvx2,
#endif
    KernelLevel::kAvx512Compress, KernelLevel::kAvx512, KernelLevel::kAvx2,
    KernelLevel::kSsse3,          KernelLevel::kSse2,   KernelLevel::kPortable};

static_assert(kFastestFirst[std::size(kFastestFirst) - 1] == KernelLevel::kPortable,
              "the search ends at the level every processor has");

// GCOVR_EXCL_BR_START: the other outcomes need a processor without these instructions
const Kernels* findFastest() {
    // The last, the portable level, is there whatever the others find.
    const auto* const found =
        std::find_if(std::begin(kFastestFirst), std::end(kFastestFirst) - 1,
                     [](KernelLevel level) { return kernelsOf(level) != nullptr; });
    return kernelsOf(*found);
}
// GCOVR_EXCL_BR_STOP

// Chosen on first use. Every thread finds the same answer, so threads that
// race here store the same row; the atomic makes that race well defined and
// needs no guard from the C++ runtime.
std::atomic<const Kernels*> chosen{nullptr};

}  // namespace

// GCOVR_EXCL_BR_START: the other outcomes need a processor without these instructions
const Kernels* kernelsOf(KernelLevel level) {
    const auto index = static_cast<std::size_t>(level);
    if (index >= std::size(kRows)) return nullptr;
    const Kernels* const row = kRows[index];
    return row->available() ? row : nullptr;
}
// GCOVR_EXCL_BR_STOP

const Kernels& chosenKernels() {
    const Kernels* row = chosen.load(std::memory_order_relaxed);
    if (row == nullptr) {
        row = findFastest();
        chosen.store(row, std::memory_order_relaxed);
    }
    return *row;
}

KernelLevel useKernelLevel(KernelLevel level) {
    const KernelLevel before = chosenKernels().level;
    chosen.store(kernelsOf(level), std::memory_order_relaxed);
    return before;
}
