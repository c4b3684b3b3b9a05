// The bulk of text-mode reading and writing, written once over a type of
// lanes (eight-byte words here; each instruction-set level's vectors in
// x86/registers.h).
//
// Reading, in one pass over the raw bytes: each CR LF pair becomes a LF, a
// CR before any other byte stays, and every other byte is delivered as it
// is, moved down over the room the pairs leave. The pass stops only where
// the reader must decide: at a Ctrl-Z, at a NUL until the first has been
// found, at a CR whose next byte is not read yet, and when the room for
// delivered bytes is full. Writing: each LF as CR LF, as far as the room
// allows; a pair is never split. A lane at a time, and byte by byte near
// the end.
#ifndef PLAINWRIT_KERNELS_TEXT_LANES_H
#define PLAINWRIT_KERNELS_TEXT_LANES_H

#include <cstddef>
#include <cstdint>

#include "kernels/byte_words.h"

constexpr unsigned char kCarriageReturn = '\r';
constexpr unsigned char kLineFeed = '\n';
constexpr unsigned char kEndOfText = 0x1A;  // Ctrl-Z: nothing from here on is delivered

enum class ReadStops { kWithNul, kWithoutNul };

struct TextRun {
    std::size_t read;       // raw bytes taken
    std::size_t delivered;  // bytes written to `to`
};

// Takes raw bytes from[0, size) and delivers at most `room` bytes to `to`,
// which is `from` or below it; no byte at or after from + read is changed.
using DeliverTextRun = TextRun (*)(char* to, const char* from, std::size_t size, std::size_t room,
                                   ReadStops stops);

// The writing side: text[0, size) into `out`, each LF as CR LF, as far as
// `room` allows. `delivered` counts the bytes put in `out`; bytes after
// them, up to `room`, may be changed too. `out` and `text` do not overlap.
using ExpandTextRun = TextRun (*)(char* out, const char* text, std::size_t size, std::size_t room);

namespace text_lanes {

// Byte by byte from raw offset `i` and delivered offset `o`: the reference,
// and the end of the other forms.
inline TextRun deliverByBytes(unsigned char* to, const unsigned char* from, std::size_t i,
                              std::size_t o, std::size_t size, std::size_t room, bool withNul) {
    while (i < size && o < room) {
        const unsigned char c = from[i];
        if (c == kEndOfText || (c == 0 && withNul)) break;
        if (c == kCarriageReturn) {
            if (i + 1 == size) break;
            if (from[i + 1] == kLineFeed) {
                ++i;  // the LF is delivered next
                continue;
            }
        }
        to[o++] = c;
        ++i;
    }
    return {i, o};
}

// Byte by byte from text offset `i` and output offset `o`.
inline TextRun expandByBytes(unsigned char* out, const unsigned char* text, std::size_t i,
                             std::size_t o, std::size_t size, std::size_t room) {
    for (; i < size; ++i) {
        if (text[i] == kLineFeed) {
            if (room - o < 2) break;
            out[o++] = kCarriageReturn;
        } else if (o == room) {
            break;
        }
        out[o++] = text[i];
    }
    return {i, o};
}

// A lane's bytes are compared and copied where they lie: no vector value
// passes between functions, so the kernel below stays plain C++ and each
// form's instructions are those of the function it is inlined into.
struct WordLanes {
    using Mask = std::uint64_t;  // the high bit of each flagged byte
    static constexpr std::size_t kWidth = 8;
    static constexpr bool kDropsPairs = false;  // see x86::Avx512Registers
    static Mask equal(const unsigned char* at, unsigned char b) {
        return byte_words::equal(byte_words::load(at), b);
    }
    static void copy(unsigned char* to, const unsigned char* from) {
        byte_words::store(to, byte_words::load(from));
    }
    static std::size_t first(Mask m) { return byte_words::firstFlagged(m); }
    static std::size_t firstOrWidth(Mask m) { return m == 0 ? kWidth : first(m); }
};

// A lane's first `n` bytes to `to`, `gap` bytes below where they lie. A
// whole lane is copied only when it cannot reach raw bytes not yet taken;
// in place nothing moves.
template <typename Lanes>
inline void moveFirst(unsigned char* to, const unsigned char* from, std::size_t n,
                      std::size_t gap) {
    if (gap >= Lanes::kWidth) {
        Lanes::copy(to, from);
    } else if (gap != 0) {
        for (std::size_t j = 0; j < n; ++j) to[j] = from[j];
    }
}

template <typename Lanes>
inline typename Lanes::Mask anyStop(const unsigned char* at, unsigned char other) {
    return Lanes::equal(at, kCarriageReturn) | Lanes::equal(at, kEndOfText) |
           Lanes::equal(at, other);
}

// A lane at a time while a whole lane and the byte after it are raw bytes
// and a whole lane fits the room.
//
// Once the delivered bytes trail the raw ones by a lane or more, a lane
// with at most one CR LF pair and no other stop goes without a branch on
// where the pair is: the lane is stored, then the bytes after its CR are
// stored over it from the CR on (with no pair, past the lane, where the
// next lane's store lands). Text with CR LF line ends has a pair in about
// every other lane at random, which a branch would mispredict.
//
// Otherwise: a lane without a stop moves whole, and at a CR the bytes
// before it move, the CR stays unless a LF follows, and the next lane
// starts after it.
template <typename Lanes>
inline __attribute__((always_inline)) TextRun deliverByLanes(unsigned char* to,
                                                             const unsigned char* from,
                                                             std::size_t size, std::size_t room,
                                                             bool withNul) {
    constexpr std::size_t kWidth = Lanes::kWidth;
    // NUL, or Ctrl-Z again when NUL is no longer a stop: the same compares.
    const unsigned char other = withNul ? 0 : kEndOfText;
    const auto firstGap = static_cast<std::size_t>(from - to);
    std::size_t i = 0;
    if (firstGap == 0) {
        // In place nothing moves before the first stop: four lanes a step.
        const std::size_t most = size < room ? size : room;
        while (most - i >= 4 * kWidth) {
            const unsigned char* const at = from + i;
            if ((anyStop<Lanes>(at, other) | anyStop<Lanes>(at + kWidth, other) |
                 anyStop<Lanes>(at + 2 * kWidth, other) | anyStop<Lanes>(at + 3 * kWidth, other)) !=
                0) {
                break;
            }
            i += 4 * kWidth;
        }
    }
    std::size_t o = i;
    while (size - i > kWidth && room - o >= kWidth) {
        const unsigned char* const at = from + i;
        const typename Lanes::Mask returns = Lanes::equal(at, kEndOfText) | Lanes::equal(at, other);
        const typename Lanes::Mask crs = Lanes::equal(at, kCarriageReturn);
        const std::size_t gap = firstGap + i - o;  // raw bytes ahead of delivered ones
        if constexpr (Lanes::kDropsPairs) {
            // Lone CRs stay, and the byte after the lane is read, so only
            // Ctrl-Z and NUL are left to the steps below. The store ends
            // where the lane does, or below it: it reaches no raw byte not
            // yet taken, whatever the gap.
            const typename Lanes::Mask pairs = crs & Lanes::equal(at + 1, kLineFeed);
            if (returns == 0) {
                o += Lanes::storeWithout(to + o, at, pairs);
                i += kWidth;
                continue;
            }
        } else if (gap >= kWidth && size - i > 2 * kWidth) {
            const typename Lanes::Mask pairs = crs & Lanes::equal(at + 1, kLineFeed);
            if ((returns | (pairs & (pairs - 1)) | (crs & ~pairs)) == 0) {
                const std::size_t cr = Lanes::firstOrWidth(pairs);
                Lanes::copy(to + o, at);
                Lanes::copy(to + o + cr, at + cr + 1);
                i += kWidth;
                o += kWidth - (pairs != 0 ? 1 : 0);
                continue;
            }
        }
        const typename Lanes::Mask stops = returns | crs;
        // Where pairs are dropped above, a lane that comes here has a
        // Ctrl-Z or NUL.
        if constexpr (!Lanes::kDropsPairs) {
            if (stops == 0) {
                // Stored whole even when the gap is small: the raw bytes not
                // yet taken start after this lane.
                if (gap != 0) Lanes::copy(to + o, at);
                i += kWidth;
                o += kWidth;
                continue;
            }
        }
        const std::size_t k = Lanes::first(stops);
        if (from[i + k] != kCarriageReturn) {  // Ctrl-Z or NUL: the reader decides
            moveFirst<Lanes>(to + o, at, k, gap);
            return {i + k, o + k};
        }
        // The byte after the CR is a raw byte: size - i > kWidth.
        const std::size_t kept = from[i + k + 1] == kLineFeed ? k : k + 1;
        moveFirst<Lanes>(to + o, at, kept, gap);
        i += k + 1;
        o += kept;
    }
    return deliverByBytes(to, from, i, o, size, room, withNul);
}

// A lane at a time while two lanes of text are left and the room holds
// two lanes and a byte. The lane is stored, a CR put at its first LF's
// place, and the lane from the LF on stored after it (with no LF, past the
// lane, where the next lane's store lands): no branch on where the LF is.
// A lane with more LFs is done to its first one, and the next lane starts
// after it.
template <typename Lanes>
inline __attribute__((always_inline)) TextRun expandByLanes(unsigned char* out,
                                                            const unsigned char* text,
                                                            std::size_t size, std::size_t room) {
    constexpr std::size_t kWidth = Lanes::kWidth;
    std::size_t i = 0;
    std::size_t o = 0;
    while (size - i >= 2 * kWidth && room - o > 2 * kWidth) {
        const unsigned char* const at = text + i;
        const typename Lanes::Mask lineFeeds = Lanes::equal(at, kLineFeed);
        const std::size_t lf = Lanes::firstOrWidth(lineFeeds);
        Lanes::copy(out + o, at);
        out[o + lf] = kCarriageReturn;
        Lanes::copy(out + o + lf + 1, at + lf);
        if ((lineFeeds & (lineFeeds - 1)) != 0) {
            i += lf + 1;
            o += lf + 2;
            continue;
        }
        i += kWidth;
        o += kWidth + (lineFeeds != 0 ? 1 : 0);
    }
    return expandByBytes(out, text, i, o, size, room);
}

// The passes over `Lanes`, in the shape of a row of the kernel table.
template <typename Lanes>
inline __attribute__((always_inline)) TextRun deliver(char* to, const char* from, std::size_t size,
                                                      std::size_t room, ReadStops stops) {
    return deliverByLanes<Lanes>(reinterpret_cast<unsigned char*>(to),
                                 reinterpret_cast<const unsigned char*>(from), size, room,
                                 stops == ReadStops::kWithNul);
}

template <typename Lanes>
inline __attribute__((always_inline)) TextRun expand(char* out, const char* text, std::size_t size,
                                                     std::size_t room) {
    return expandByLanes<Lanes>(reinterpret_cast<unsigned char*>(out),
                                reinterpret_cast<const unsigned char*>(text), size, room);
}

}  // namespace text_lanes

#endif
