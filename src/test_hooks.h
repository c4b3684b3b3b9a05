// Entry points for the tests, the fuzzers and the benchmark, which reach
// inside the conversion: the decoding stops put anywhere, and the decoder on
// its own. The program and the library never call them. The level they run
// at is the chosen one (useKernelLevel in kernel_table.h).
#ifndef PLAINWRIT_TEST_HOOKS_H
#define PLAINWRIT_TEST_HOOKS_H

#include <cstddef>

#include "entities.h"
#include "kernel_table.h"
#include "markup_filter.h"

// filterMarkup and filterMarkupPiece with the block loops stopping for the
// decoder after `decodeSpan` bytes (at least 1) instead of kDecodeSpan.
std::size_t filterMarkupInSpans(const char* input, std::size_t length, char* output,
                                std::size_t decodeSpan);
FilterPieceResult filterMarkupPieceInSpans(FilterPieces& pieces, const char* input,
                                           std::size_t length, bool last, char* output,
                                           std::size_t decodeSpan);

// Decodes the references of text[0, length), whose terminator is at
// text[length], in place; returns the new length and keeps the text
// terminated.
inline std::size_t decodeEntities(char* text, std::size_t length) {
    DecodeCursor cursor;
    return decodeEntitiesFinish(text, length, cursor, chosenKernels().decode);
}

#endif
