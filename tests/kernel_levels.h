// Every level of kernels, for tests that run the conversion at each one.
#ifndef PLAINWRIT_TESTS_KERNEL_LEVELS_H
#define PLAINWRIT_TESTS_KERNEL_LEVELS_H

#include <cstdlib>
#include <ostream>
#include <vector>

#include "kernel_table.h"

struct NamedLevel {
    KernelLevel level;
    const char* name;
};

inline void PrintTo(const NamedLevel& l, std::ostream* os) { *os << l.name; }

constexpr NamedLevel kLevels[] = {
    {KernelLevel::kPortable, "Portable"}, {KernelLevel::kSse2, "Sse2"},
    {KernelLevel::kSsse3, "Ssse3"},       {KernelLevel::kAvx2, "Avx2"},
    {KernelLevel::kAvx512, "Avx512"},     {KernelLevel::kAvx512Compress, "Avx512Compress"}};

// The rows this build and processor have.
inline std::vector<const Kernels*> availableKernels() {
    std::vector<const Kernels*> rows;
    for (const NamedLevel& l : kLevels) {
        if (const Kernels* row = kernelsOf(l.level)) rows.push_back(row);
    }
    return rows;
}

// Set where the processor is known to have every instruction set the
// program has a level for (CI sets it from the processor's flags): there a
// level that reports itself unavailable is a fault of the feature checks or
// of the system under the program, and not a reason to skip it.
inline bool everyLevelRequired() {
    const char* const setting = std::getenv("PLAINWRIT_REQUIRE_EVERY_PATH");
    return setting != nullptr && *setting != '\0';
}

// While it lives, every conversion runs at `level`, which must be available.
struct LevelScope {
    explicit LevelScope(KernelLevel level) : before(useKernelLevel(level)) {}
    ~LevelScope() { useKernelLevel(before); }
    LevelScope(const LevelScope&) = delete;
    LevelScope& operator=(const LevelScope&) = delete;
    KernelLevel before;
};

#endif
