// The conversion's kernels, one row per instruction-set level: the filter's
// block loop, the decoder's loop and the text-mode passes, each compiled for
// the level's instructions; and the one place that chooses a row, once per
// process, for every conversion.
#ifndef PLAINWRIT_KERNEL_TABLE_H
#define PLAINWRIT_KERNEL_TABLE_H

#include "entities.h"
#include "kernels/text_lanes.h"
#include "tag_rules.h"

// Takes whole blocks from `in` until a script starts, the input reaches
// state.pauseAt, or fewer than a block's reach of input is left
// (block_kernel::kBlockReach). `digitBefore` tells whether the input byte
// before `in` is a digit.
using BlockLoop = void (*)(const unsigned char*& in, const unsigned char* end, unsigned char*& out,
                           tag_rules::FilterState& state, bool digitBefore);

// Lowest first. The portable level takes every byte of the filter by its
// rules, moves the decoder's plain text with the C library, and runs the
// text-mode passes in eight-byte words.
enum class KernelLevel { kPortable, kSse2, kSsse3, kAvx2, kAvx512, kAvx512Compress };

struct Kernels {
    KernelLevel level;
    const char* name;
    bool (*available)();  // whether the processor running this, with its system, has them
    BlockLoop blocks;     // none at the portable level
    DecodeStep decode;
    DeliverTextRun deliver;
    ExpandTextRun expand;
};

// The row of `level`, or nullptr where this build lacks it or the processor
// running it cannot use it.
const Kernels* kernelsOf(KernelLevel level);

// The row every conversion uses: the fastest this build and processor have,
// chosen on first use; safe from many threads at once.
const Kernels& chosenKernels();

// Makes the row of `level`, which must be available, the one every
// conversion uses from now on, and returns the level used before. For the
// tests, the fuzzers and the benchmark, which run every level in one
// process; the program never calls it.
KernelLevel useKernelLevel(KernelLevel level);

#endif
