// The decoder on its own, for the tests, fuzzers and benchmark (the filter's
// hooks are in markup_filter.cpp, beside what they reach).
#include "test_hooks.h"

#include "entities.h"
#include "kernel_table.h"

std::size_t decodeEntities(char* text, std::size_t length) {
    DecodeCursor cursor;
    return decodeEntitiesFinish(text, length, cursor, chosenKernels().decode);
}
