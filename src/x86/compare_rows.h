// The bytes the AVX2 and AVX-512 classifications compare with, as rows in
// memory, and the pointer through which they are read.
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

// The rows through a pointer the compiler cannot see into, so that it
// loads them instead of rebuilding them.
inline const CompareRows* compareRows() {
    const CompareRows* rows = &kCompareRows;
    __asm__("" : "+r"(rows));
    return rows;
}

}  // namespace x86

#endif
