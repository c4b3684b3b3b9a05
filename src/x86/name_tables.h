// The tables by which the SSSE3, AVX2 and AVX-512 levels tell, for each
// offset of a block, which tag name the bytes after it begin: two 16-entry
// lookups per byte, one by its low four bits and one by its high four.
#ifndef PLAINWRIT_X86_NAME_TABLES_H
#define PLAINWRIT_X86_NAME_TABLES_H

#include "kernels/byte_words.h"

namespace x86 {

// The names by table lookups rather than a compare per letter. A byte is
// looked up by its low four bits and by its high four, and the two results
// ANDed: each bit then tells whether the byte is in one set. One such lookup
// for the byte after the "<" and one for the byte after that, ANDed again,
// give each name's test as one bit (kNameBits). A set must be every low half
// of some set with every high half of another, as these letters, in both
// cases, are; nameTablesAreExact checks it.
struct NameBit {
    const char* first;   // what the byte after "<" may be, in lower case
    const char* second;  // and the byte after that; any byte if empty
};
constexpr NameBit kNameBits[8] = {
    {"t", "r"}, {"bh", "r"},  {"t", "d"}, {"s", "acdi"},
    {"s", "r"}, {"t", "aci"}, {"p", ""},  {"/", ""},
};
// Which bits give which name; the slash is the top bit, 7.
constexpr unsigned kNameTrBit = 0;
constexpr unsigned kNameTdBit = 2;
constexpr unsigned kNameBrHrP = 0x02 | 0x40;
constexpr unsigned kNameLookAt = 0x08 | 0x10 | 0x20;

// Each row is as wide as the widest register, as the lookup instruction
// takes its table per 16-byte lane; narrower ones read its start.
struct alignas(64) NameTables {
    unsigned char firstLow[64];
    unsigned char firstHigh[64];
    unsigned char secondLow[64];
    unsigned char secondHigh[64];
    // Constants, as rows for the same reason as kCompareRows.
    unsigned char lowHalf[64];    // 0x0F
    unsigned char brHrP[64];      // kNameBrHrP
    unsigned char brHrPTop[64];   // what sets the top bit of any byte of kNameBrHrP
    unsigned char lookAt[64];     // kNameLookAt
    unsigned char lookAtTop[64];  // and the same for it
};

// Whether `c` is in `set`, either case; any byte is in the empty set.
constexpr bool inSet(unsigned char c, const char* set) {
    return *set == '\0' || byte_words::isOneOf(byte_words::foldAscii(c), set);
}

// Each of the 16 entries repeated in every 16-byte lane.
constexpr void markHalves(unsigned char (&low)[64], unsigned char (&high)[64], const char* set,
                          unsigned char bit) {
    for (unsigned b = 0; b < 256; ++b) {
        if (!inSet(static_cast<unsigned char>(b), set)) continue;
        for (unsigned lane = 0; lane < 64; lane += 16) {
            low[lane + (b & 15U)] |= bit;
            high[lane + (b >> 4)] |= bit;
        }
    }
}

constexpr NameTables makeNameTables() {
    NameTables t{};
    for (unsigned i = 0; i < 8; ++i) {
        const auto bit = static_cast<unsigned char>(1U << i);
        markHalves(t.firstLow, t.firstHigh, kNameBits[i].first, bit);
        markHalves(t.secondLow, t.secondHigh, kNameBits[i].second, bit);
    }
    byte_words::fillBytes(t.lowHalf, sizeof t.lowHalf, 0x0F);
    byte_words::fillBytes(t.brHrP, sizeof t.brHrP, kNameBrHrP);
    byte_words::fillBytes(t.brHrPTop, sizeof t.brHrPTop,
                          static_cast<unsigned char>(0x80 - (kNameBrHrP & (0 - kNameBrHrP))));
    byte_words::fillBytes(t.lookAt, sizeof t.lookAt, kNameLookAt);
    byte_words::fillBytes(t.lookAtTop, sizeof t.lookAtTop,
                          static_cast<unsigned char>(0x80 - (kNameLookAt & (0 - kNameLookAt))));
    return t;
}

inline constexpr NameTables kNameTables = makeNameTables();

// The lookups give each test exactly: for every byte and table pair, the
// bit is set just for the bytes of its set.
constexpr bool nameTablesAreExact() {
    for (unsigned i = 0; i < 8; ++i) {
        for (unsigned b = 0; b < 256; ++b) {
            const bool first =
                ((kNameTables.firstLow[b & 15U] & kNameTables.firstHigh[b >> 4]) >> i & 1U) != 0;
            const bool second =
                ((kNameTables.secondLow[b & 15U] & kNameTables.secondHigh[b >> 4]) >> i & 1U) != 0;
            if (first != inSet(static_cast<unsigned char>(b), kNameBits[i].first) ||
                second != inSet(static_cast<unsigned char>(b), kNameBits[i].second)) {
                return false;
            }
        }
    }
    // The sum that sets a top bit may not carry out of the byte.
    return kNameBrHrP + kNameTables.brHrPTop[0] < 0x100 &&
           kNameLookAt + kNameTables.lookAtTop[0] < 0x100;
}
static_assert(((kNameBrHrP | kNameLookAt) & 0x80U) == 0, "the top bit is the slash's alone");

// Whether the two bytes at `at` begin a name only the tag table can tell
// apart, by the same tables: for the name after a "</" in the last byte of a
// block, whose bytes the block's lookups do not reach.
inline bool namedAt(const unsigned char* at) {
    const NameTables& t = kNameTables;
    const unsigned first = t.firstLow[at[0] & 15U] & t.firstHigh[at[0] >> 4];
    const unsigned second = t.secondLow[at[1] & 15U] & t.secondHigh[at[1] >> 4];
    return (first & second & kNameLookAt) != 0;
}
static_assert(nameTablesAreExact(),
              "a name test is not a set of low halves with a set of high halves");

}  // namespace x86

#endif
