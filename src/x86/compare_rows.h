// The bytes the AVX2 and AVX-512 classifications compare with, as rows in
// memory, and the way their constants are read from memory.
#ifndef PLAINWRIT_X86_COMPARE_ROWS_H
#define PLAINWRIT_X86_COMPARE_ROWS_H

#include <cstddef>

#include "kernels/block_masks.h"
#include "kernels/byte_words.h"

namespace x86 {

// The bytes compared with, each
// repeated over a row of 64, read from memory: a compare then takes its
// constant straight from the row. Given the constants themselves, the
// compiler rebuilds each by a broadcast in every block, since the block
// loop's rare calls leave it no vector register to keep them in.
constexpr unsigned char kRowBytes[] = {0x1F, 0x20, '<', '>', '/', '0', 9,   10,  'a',
                                       'b',  'c',  'd', 'h', 'i', 'p', 'r', 's', 't'};
constexpr std::size_t kRowCount = sizeof(kRowBytes);

struct alignas(64) CompareRows {
    unsigned char row[kRowCount][block_masks::kBlock];
};

constexpr CompareRows makeCompareRows() {
    CompareRows rows{};
    for (std::size_t i = 0; i < kRowCount; ++i) {
        byte_words::fillBytes(rows.row[i], block_masks::kBlock, kRowBytes[i]);
    }
    return rows;
}

inline constexpr CompareRows kCompareRows = makeCompareRows();

constexpr std::size_t rowOf(unsigned char c) {
    std::size_t i = 0;
    while (i < kRowCount && kRowBytes[i] != c) ++i;
    return i;
}

// The row of byte `c`: a compile-time error where no row holds it.
template <unsigned char c>
inline const unsigned char* rowFor(const CompareRows* rows) {
    static_assert(rowOf(c) < kRowCount, "no row holds this byte");
    return rows->row[rowOf(c)];
}

// A table of constants through a pointer the compiler cannot see into, so
// that it loads them from memory instead of rebuilding them.
template <typename Table>
inline const Table* fromMemory(const Table& table) {
    const Table* at = &table;
    __asm__("" : "+r"(at));
    return at;
}

}  // namespace x86

#endif
