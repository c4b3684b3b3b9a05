// The decoder's table, the index built from it at compile time, and the
// decoding of a text in steps with a level's loop (kernels/decode_kernel.h).
#include "entities.h"

#include <cstdint>

#include "entity_index.h"
#include "kernels/decode_kernel.h"

extern constexpr EntityEntry kEntityTable[kEntityCount] = {
#include "entity_table.inc"
};

namespace entity_index {
namespace {

constexpr std::size_t nameLength(const char* name) {
    std::size_t n = 0;
    while (name[n] != '\0') {
        ++n;
    }
    return n;
}

constexpr EntityIndex buildIndex() {
    EntityIndex index{};
    for (const EntityEntry& entry : kEntityTable) {
        const std::size_t length = nameLength(entry.name);
        // The key packs only the bytes between "&" and ";": for "&amp;", length 5, it packs the 3
        // bytes "amp".
        const std::uint64_t key = packKey(entry.name + 1, length - 2);
        std::size_t slot = slotOf(key);
        std::size_t probe = 1;
        // Linear probing: a taken slot sends the entry to the next one, wrapping at kIndexSize;
        // probe counts the slots tried, so longestProbe is the most any lookup of a listed name
        // needs.
        while (index.keys[slot] != 0) {
            slot = (slot + 1) % kIndexSize;
            ++probe;
        }
        index.keys[slot] = key;
        index.codes[slot] = entry.code;
        if (probe > index.longestProbe) {
            index.longestProbe = probe;
        }
    }
    return index;
}

constexpr bool tableIsWellFormed() {
    for (const EntityEntry& entry : kEntityTable) {
        const std::size_t length = nameLength(entry.name);
        // With the "&" and ";" counted, every name keeps at least kMinKeyBytes bytes to pack and
        // fits in kMaxNameBytes.
        if (length < kMinKeyBytes + 2 || length > kMaxNameBytes) return false;
        if (entry.name[0] != '&' || entry.name[length - 1] != ';') return false;
        for (std::size_t i = 1; i + 1 < length; ++i) {
            if (entry.name[i] == ';' || entry.name[i] == '&') return false;
        }
    }
    return true;
}
static_assert(tableIsWellFormed(), "every name is & + 2..6 bytes + ;");

}  // namespace

extern constexpr EntityIndex kIndex = buildIndex();
static_assert(kIndex.longestProbe <= 4, "entity index probes too long; change the hash");

}  // namespace entity_index

void decodeByLibrary(unsigned char* text, const unsigned char* stop, const unsigned char* end,
                     DecodeCursor& cursor) {
    decode_kernel::decodeUpTo<decode_kernel::moveByLibrary>(text, stop, end, cursor);
}

void decodeEntitiesReady(char* text, std::size_t ready, DecodeCursor& cursor, DecodeStep step) {
    // Nothing is decoded until more than kLongestReference bytes lie past cursor.read.
    if (ready <= cursor.read + kLongestReference) return;
    auto* const begin = reinterpret_cast<unsigned char*>(text);
    // The stop is held kLongestReference bytes short of what is ready, so a reference cut off at
    // the end is left for a later call, while end still lets the step read up to it.
    step(begin, begin + ready - kLongestReference, begin + ready, cursor);
}

std::size_t decodeEntitiesFinish(char* text, std::size_t length, DecodeCursor& cursor,
                                 DecodeStep step) {
    auto* const begin = reinterpret_cast<unsigned char*>(text);
    // Stop and end are both the text's end, so everything left is decoded; the result is written
    // over the text, and cursor.write is its length.
    step(begin, begin + length, begin + length, cursor);
    begin[cursor.write] = '\0';
    return cursor.write;
}
