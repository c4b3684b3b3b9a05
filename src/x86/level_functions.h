// The four functions of a row of the kernel table, written once and
// compiled by each x86 level's unit for its own instructions. The unit
// defines, before including this file:
//   LEVEL_TARGET       the target attribute of its instructions;
//   LEVEL_BLOCK_LOOP   its instance of block_kernel::filterBlocksWith;
//   LEVEL_REGISTERS    the registers of the decoder and the text-mode passes
//                      (x86/registers.h), and LEVEL_WRITE_REGISTERS where
//                      writing takes others.
// Each function is flattened: the whole kernel is compiled inside it, with
// the level's instructions, and no vector value passes between functions.
// The unit then names them in its row (levelBlocks, levelDecode,
// levelDeliver, levelExpand).
#include <cstddef>

#include "kernel_table.h"
#include "kernels/block_kernel.h"
#include "kernels/decode_kernel.h"
#include "kernels/text_lanes.h"
#include "x86/registers.h"

#if !defined(LEVEL_WRITE_REGISTERS)
#define LEVEL_WRITE_REGISTERS LEVEL_REGISTERS
#endif

namespace {

LEVEL_TARGET __attribute__((flatten)) void levelBlocks(const unsigned char*& in,
                                                       const unsigned char* end,
                                                       unsigned char*& out,
                                                       tag_rules::FilterState& state,
                                                       bool digitBefore) {
    LEVEL_BLOCK_LOOP(in, end, out, state, digitBefore);
}

LEVEL_TARGET __attribute__((flatten)) void levelDecode(unsigned char* text,
                                                       const unsigned char* stop,
                                                       const unsigned char* end,
                                                       DecodeCursor& cursor) {
    decode_kernel::decodeStep<LEVEL_REGISTERS>(text, stop, end, cursor);
}

LEVEL_TARGET __attribute__((flatten)) TextRun levelDeliver(char* to, const char* from,
                                                           std::size_t size, std::size_t room,
                                                           ReadStops stops) {
    return text_lanes::deliver<LEVEL_REGISTERS>(to, from, size, room, stops);
}

LEVEL_TARGET __attribute__((flatten)) TextRun levelExpand(char* out, const char* text,
                                                          std::size_t size, std::size_t room) {
    return text_lanes::expand<LEVEL_WRITE_REGISTERS>(out, text, size, room);
}

}  // namespace
