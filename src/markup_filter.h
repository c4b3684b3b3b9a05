// Markup filter: one forward pass that turns HTML bytes into plain text.
// Tags are dropped, script contents are dropped, control bytes are dropped,
// runs of blanks shrink to one, a blank between two digits goes, and a few
// tags leave a line feed or a tab behind. The result is then run through the
// entity decoder in place.
#ifndef PLAINWRIT_MARKUP_FILTER_H
#define PLAINWRIT_MARKUP_FILTER_H

#include <cstddef>

#include "tag_rules.h"

// `input` holds `length` bytes, up to its first NUL, and is never changed;
// no terminator is needed. `output` must have room for `length` + 1 bytes; on
// return it holds the converted, terminated and entity-decoded text, never
// longer than the input. Returns the text's length.
std::size_t filterMarkup(const char* input, std::size_t length, char* output);

// One buffer may serve as both: the output may start this many bytes (or
// more) before the input in the same buffer. The filter then never stores
// over a byte it has yet to read, nor over the byte before the one it reads;
// the input is of course overwritten.
constexpr std::size_t kFilterLead = 128;

// The block loops stop after about this much input to decode the references
// of what they wrote while it is still in the cache.
constexpr std::size_t kDecodeSpan = 16384;

// Filtering an input that comes in pieces, with the same text as one call
// over all of it. Between pieces the filter keeps what it is inside of, and
// the caller keeps the few input bytes it has not taken.

// Until the last piece, the filter stops this far before a piece's end: no
// rule looks further ahead than this to decide a byte.
constexpr std::size_t kPieceLookahead = 16;

// Text a piece may keep back, undecoded, for the next: the end of a
// reference may still come.
constexpr std::size_t kPieceCarry = 16;

struct FilterPieces {
    tag_rules::FilterModes modes;
    bool inTag = false;       // a tag runs on past the input taken so far
    bool byteBefore = false;  // input was taken before: input[-1] holds its last byte
    std::size_t keptLength = 0;
    char kept[kPieceCarry] = {};
};

struct FilterPieceResult {
    std::size_t taken;  // input bytes filtered; all of them in the last piece
    std::size_t ready;  // output[0, ready) is final, decoded text
};

// Filters input[0, length): the input bytes the last piece did not take
// followed by new ones, with input[-1] the byte before them once any were
// taken. The next piece starts at input[taken], again with the byte before
// it. `output` has room for kPieceCarry + length + kFilterLead bytes, and
// may be the input's own buffer: it may end where input[-1] is, since the
// text never catches up with the input. After the last piece output[ready]
// is a terminator.
FilterPieceResult filterMarkupPiece(FilterPieces& pieces, const char* input, std::size_t length,
                                    bool last, char* output);

#endif
