// Entity decoder: replaces the character references of a fixed table (the
// markup escapes, the non-breaking space and the Latin-1 characters 161 to 255
// by number and by name) with the single byte each stands for. Works in place
// and one level deep: a byte it writes is never looked at again.
#ifndef PLAINWRIT_ENTITIES_H
#define PLAINWRIT_ENTITIES_H

#include <cstddef>

struct EntityEntry {
    unsigned char code;  // the byte that replaces the reference
    const char* name;    // the whole reference, "&" to ";" included
};

constexpr std::size_t kEntityCount = 196;
extern const EntityEntry kEntityTable[kEntityCount];

// Decoding in steps, while the text is still being written, so that each
// part is decoded while it is fresh in the cache. The decoded text collects
// at the start; the cursor says where the undecoded rest begins.
struct DecodeCursor {
    std::size_t read = 0;   // text[read, ...) is not decoded yet
    std::size_t write = 0;  // text[0, write) is the decoded text so far
};

// The longest reference of the table, "&" to ";".
constexpr std::size_t kLongestReference = 8;

// One run of the decoder's loop: decodes from the cursor on, the references
// that start before `stop` and the plain bytes before it; a reference may
// read up to `end`. Each instruction-set level has its own (kernel_table.h).
using DecodeStep = void (*)(unsigned char* text, const unsigned char* stop,
                            const unsigned char* end, DecodeCursor& cursor);

// The step that moves the plain text between references with the C
// library's search and move: the portable level's.
void decodeByLibrary(unsigned char* text, const unsigned char* stop, const unsigned char* end,
                     DecodeCursor& cursor);

// Decodes what the first `ready` bytes of `text` settle: every byte and
// every reference that starts more than a longest reference before `ready`,
// so at most kLongestReference bytes are left undecoded.
// Bytes from text[cursor.write] up to text[ready] may change.
void decodeEntitiesReady(char* text, std::size_t ready, DecodeCursor& cursor, DecodeStep step);

// Decodes the rest, up to the terminator at text[length], and returns the
// length of the whole decoded text, which it terminates.
std::size_t decodeEntitiesFinish(char* text, std::size_t length, DecodeCursor& cursor,
                                 DecodeStep step);

#endif
