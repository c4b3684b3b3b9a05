// Compile-time checks that the sizes the program relies on hold on the
// target it is built for, 32-bit Windows included. Compiled into every
// build, linked into nothing: a build whose programs cannot run here still
// fails when one of these does not hold.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "pipeline/run_in_pieces.h"
#include "pipeline/text_mode.h"
#include "plainwrit.h"
#include "platform/files.h"

namespace {

// A run counts the bytes it delivers, up to the read limit and one past it,
// in std::size_t, and a raw read returns a count or -1 in std::ptrdiff_t.
static_assert(PLAINWRIT_READ_LIMIT + std::size_t{1} <=
                  static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()),
              "a count up to the read limit fits in std::ptrdiff_t");
static_assert(sizeof(std::ptrdiff_t) == sizeof(std::size_t), "counts and sizes are equally wide");
// Win32 takes 32-bit counts; POSIX takes ssize_t ones.
static_assert(kMaxRequest <= std::numeric_limits<std::uint32_t>::max(),
              "one request fits a 32-bit count");
// Each piece is one raw request, and the buffer of a run in pieces is small.
static_assert(kReadPiece <= kMaxRequest, "a piece is one request");
static_assert(pieceBufferSize(kReadPiece) < (std::size_t{1} << 20), "a run's buffer is small");
// A file handle holds a Win32 HANDLE (a pointer) as well as a descriptor.
static_assert(sizeof(FileHandle) >= sizeof(void*), "a file handle holds a pointer");
static_assert(std::numeric_limits<FileHandle>::is_signed, "kNoFile is negative");

}  // namespace
