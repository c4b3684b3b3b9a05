// The decoder's loops, written once: byte by byte between the C library's
// searches for "&", and a register's worth of text at a time over a type of
// registers that each instruction-set level gives (x86/registers.h). All
// give the same text.
#ifndef PLAINWRIT_KERNELS_DECODE_KERNEL_H
#define PLAINWRIT_KERNELS_DECODE_KERNEL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "entities.h"
#include "entity_index.h"
#include "kernels/byte_words.h"

namespace decode_kernel {

using entity_index::matchReference;

// Moves the plain text at `read` down to `write`, up to the first "&"
// before `stop` or to `stop`.
inline void moveByLibrary(const unsigned char*& read, unsigned char*& write,
                          const unsigned char* stop) {
    const auto* next = static_cast<const unsigned char*>(
        std::memchr(read, '&', static_cast<std::size_t>(stop - read)));
    const std::size_t plain = static_cast<std::size_t>((next ? next : stop) - read);
    if (write != read) std::memmove(write, read, plain);
    write += plain;
    read += plain;
}

using Move = void (*)(const unsigned char*&, unsigned char*&, const unsigned char*);

// Decodes from the cursor on: the references that start before `stop`, and
// the plain bytes before it. A reference may read up to `end`: the
// terminator, or where the text written so far ends (then `stop` is at least
// a longest reference before it).
template <Move move>
inline void decodeUpTo(unsigned char* text, const unsigned char* stop, const unsigned char* end,
                       DecodeCursor& cursor) {
    // Separate read and write positions: the text before the first
    // substitution stays where it is, everything after moves left once.
    const unsigned char* read = text + cursor.read;
    unsigned char* write = text + cursor.write;
    while (read < stop) {
        if (*read == '&') {
            unsigned char code = 0;
            const std::size_t consumed = matchReference(read, end, &code);
            if (consumed != 0) {
                *write++ = code;
                read += consumed;
            } else {
                *write++ = '&';
                ++read;
            }
            continue;
        }
        move(read, write, stop);
    }
    cursor.read = static_cast<std::size_t>(read - text);
    cursor.write = static_cast<std::size_t>(write - text);
}

// Matches the reference, if any, whose "&" is at offset `at` of the
// `kWidth` bytes at `read`: gives its code, clears the rest of its name
// from `keep`, and sets in `runOn` the bytes of the next register that the
// name covers. The next "&" of the register is past the name: names hold
// none.
template <std::size_t kWidth>
inline bool matchInRegister(const unsigned char* read, std::size_t at, const unsigned char* end,
                            unsigned char& code, std::uint64_t& keep, std::uint64_t& runOn) {
    const std::size_t consumed = matchReference(read + at, end, &code);
    if (consumed == 0) return false;
    const std::uint64_t rest = (std::uint64_t{1} << (consumed - 1)) - 1;
    keep &= ~((rest << at) << 1);
    runOn = rest >> (kWidth - 1 - at);
    return true;
}

// A type of registers (x86/registers.h) gives the loops below a
// register's load, where it holds "&", `code` put in place of its byte at
// `at`, and its bytes that `keep` marks stored packed at `out`, returning
// where they end. The store reaches no further than a register's worth from
// `out`. The register goes by reference, so that no vector passes through a
// function built without its instructions, and each step is a function of
// its own, so that no vector arithmetic sits beside the decoder's calls.

// A register's worth of text decoded: each reference's code put in its
// register in place of its "&", and the bytes kept stored packed at
// `write`, which is at or before the register's own place, so the store
// never covers text still to be read; `runOn` as for matchInRegister, and
// on entry the bytes of this register that a name before it covers.
// Returns where the bytes stored end.
template <typename Text>
inline unsigned char* decodeRegister(const unsigned char* read, const unsigned char* end,
                                     std::uint64_t& runOn, unsigned char* write) {
    typename Text::Bytes bytes;
    Text::load(read, bytes);
    std::uint64_t keep = Text::kWhole & ~runOn;
    runOn = 0;
    for (std::uint64_t found = Text::ampersands(bytes); found != 0; found &= found - 1) {
        const std::size_t at = byte_words::lowestSetBit(found);
        unsigned char code = 0;
        if (matchInRegister<Text::kWidth>(read, at, end, code, keep, runOn)) {
            Text::put(bytes, at, code);
        }
    }
    return Text::storeKept(bytes, keep, write);
}

// Decodes a register's worth of text at a time, up to the last whole
// register before `stop`; the caller decodes the rest. Registers go on one
// after another whatever their references: a reference's code goes in place
// of its "&" in the register, and the rest of its name is left out as the
// register is stored, or at the start of the next one where it runs on. So
// the search for the next "&" never waits for the match before it, as it
// does where each search starts after the last name matched, and a
// reference costs little more than its match. Before anything has moved the
// library's search is the fastest way to the first "&".
template <typename Text>
inline void decodeByRegisters(unsigned char* text, const unsigned char* stop,
                              const unsigned char* end, DecodeCursor& cursor) {
    constexpr auto kStep = static_cast<std::ptrdiff_t>(Text::kWidth);
    const unsigned char* read = text + cursor.read;
    unsigned char* write = text + cursor.write;
    // Nothing has moved yet: the library's search finds where that starts.
    if (read == write) moveByLibrary(read, write, stop);
    std::uint64_t runOn = 0;
    while (stop - read >= kStep) {
        write = decodeRegister<Text>(read, end, runOn, write);
        read += kStep;
    }
    read += __builtin_popcountll(runOn);
    cursor.read = static_cast<std::size_t>(read - text);
    cursor.write = static_cast<std::size_t>(write - text);
}

// A whole step of the decoder with `Registers`: a register's worth at a time
// where they decode, then the library's moves for the rest.
template <typename Registers>
inline void decodeStep(unsigned char* text, const unsigned char* stop, const unsigned char* end,
                       DecodeCursor& cursor) {
    if constexpr (Registers::kDecodes) decodeByRegisters<Registers>(text, stop, end, cursor);
    decodeUpTo<moveByLibrary>(text, stop, end, cursor);
}

}  // namespace decode_kernel

#endif
