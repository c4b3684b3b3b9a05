// The portable level: no block loop, so the filter takes every byte by its
// rules; the decoder's plain text moved by the C library; the text-mode
// passes in eight-byte words. Every processor has it, and every other level
// gives the same bytes.
#include "kernel_rows.h"
#include "kernels/text_lanes.h"

namespace {

bool always() { return true; }

TextRun deliverByWords(char* to, const char* from, std::size_t size, std::size_t room,
                       ReadStops stops) {
    return text_lanes::deliver<text_lanes::WordLanes>(to, from, size, room, stops);
}

TextRun expandByWords(char* out, const char* text, std::size_t size, std::size_t room) {
    return text_lanes::expand<text_lanes::WordLanes>(out, text, size, room);
}

}  // namespace

extern const Kernels kPortableKernels = {
    KernelLevel::kPortable, "portable",     always,       nullptr,
    decodeByLibrary,        deliverByWords, expandByWords};
