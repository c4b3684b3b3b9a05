"""HTML to plain text, exactly as the plainwrit program converts it.

The conversion works on bytes and gives bytes: tags are dropped, a few of
them become line feeds and tabs, blanks are collapsed, and the Latin-1
character references become single bytes (``&eacute;`` gives ``b"\\xe9"``);
every other byte passes through unchanged, so a page in UTF-8 keeps its
UTF-8. The rules are those of the program's manual page, plainwrit(1).

>>> import plainwrit
>>> plainwrit.convert("<p>Caf&eacute; 1 000 &amp; more<br>Open")
b'\\nCaf\\xe9 1000 & more\\nOpen'

- :func:`convert` gives the text of a page held in memory (LF line ends);
- :func:`convert_stored` gives the exact bytes the program writes for the
  bytes of a stored file (CR LF line ends, Ctrl-Z ends the input);
- :func:`convert_file` converts a file into a file as the program does and
  raises one :class:`PlainwritError` subclass for each kind of failure.

Every call is safe from many threads at once and lets other threads run
while it converts. The package is the same C++ code as the program, built
into an extension module.
"""

from __future__ import annotations

import enum
import os
import warnings
from typing import Dict, Type, Union

from . import _plainwrit

__all__ = [
    "READ_LIMIT",
    "Status",
    "PlainwritError",
    "CannotOpenInputError",
    "CannotOpenOutputError",
    "OutputIsInputError",
    "CannotReadError",
    "CannotWriteError",
    "NotEnoughMemoryError",
    "TruncatedInputWarning",
    "convert",
    "convert_stored",
    "convert_file",
    "__version__",
]

#: The library's version, the one the program prints in its banner.
__version__: str = _plainwrit.version()

#: The most bytes of an input file that :func:`convert_file` converts
#: (3 MiB, counted after CR LF pairs are joined), as the program does.
#: The in-memory calls have no limit.
READ_LIMIT: int = _plainwrit.READ_LIMIT

#: What a path may be: ``str``, ``bytes`` or a path object.
FilePath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


class Status(enum.IntEnum):
    """The outcome of a conversion, with the values of the C library's
    ``plainwrit_status``."""

    OK = 0
    OK_TRUNCATED = 1
    WRONG_ARGUMENTS = 2
    CANNOT_OPEN_INPUT = 3
    CANNOT_OPEN_OUTPUT = 4
    OUTPUT_IS_INPUT = 5
    CANNOT_READ = 6
    CANNOT_WRITE = 7
    NO_MEMORY = 8
    INVALID_ARGUMENT = 9
    ROOM_TOO_SMALL = 10

    @property
    def message(self) -> str:
        """A short English text for the status, without paths."""
        return _plainwrit.status_message(self)

    @property
    def exit_code(self) -> int:
        """The program's exit code for the status: 0 for the two successes,
        2 for wrong arguments, 3 when a file cannot be opened, 4 when the
        conversion could not be completed."""
        return _plainwrit.exit_code(self)


class PlainwritError(OSError):
    """A conversion from file to file that failed.

    ``str(error)`` is the program's message, naming the path as it was
    given, e.g. ``Could not open file page.html``. The attributes:

    - ``status``: the :class:`Status`;
    - ``message``: the status's short text, without the path;
    - ``exit_code``: the program's exit code for it (3 or 4);
    - ``line``: the program's message (the same as ``str(error)``);
    - ``input`` and ``output``: the two paths as given;
    - ``truncated``: whether the input had been cut at :data:`READ_LIMIT`
      before the failure.

    Each kind of failure has a class of its own; all are OSErrors, as the
    failures of ``open()`` are.
    """

    status: Status = Status.INVALID_ARGUMENT

    def __init__(
        self, status: Status, line: str, input: FilePath, output: FilePath, truncated: bool
    ) -> None:
        super().__init__(line)
        self.status = status
        self.message = status.message
        self.exit_code = status.exit_code
        self.line = line
        self.input = input
        self.output = output
        self.truncated = truncated

    def __str__(self) -> str:
        return self.line

    # Pickled whole, so that an error crosses to another process (a process
    # pool converting files) as it is.
    def __reduce__(self) -> tuple:
        return (
            type(self),
            (self.status, self.line, self.input, self.output, self.truncated),
        )


class CannotOpenInputError(PlainwritError):
    """The input is missing, a folder or cannot be opened; no output file
    was created. Exit code 3."""

    status = Status.CANNOT_OPEN_INPUT


class CannotOpenOutputError(PlainwritError):
    """The output cannot be created, e.g. its folder is missing. Exit code 3."""

    status = Status.CANNOT_OPEN_OUTPUT


class OutputIsInputError(PlainwritError):
    """Both paths name the same file, also through a link; it is left
    untouched. Exit code 3."""

    status = Status.OUTPUT_IS_INPUT


class CannotReadError(PlainwritError):
    """Reading the input failed; the output holds a beginning of the text.
    Exit code 4."""

    status = Status.CANNOT_READ


class CannotWriteError(PlainwritError):
    """Writing or closing the output failed, e.g. on a full disk; the output
    holds a beginning of the text. Exit code 4."""

    status = Status.CANNOT_WRITE


class NotEnoughMemoryError(PlainwritError):
    """The buffer for the text could not be obtained. Exit code 4."""

    status = Status.NO_MEMORY


class TruncatedInputWarning(UserWarning):
    """The input was longer than :data:`READ_LIMIT`; only its beginning was
    converted. The message is the program's warning. To make it an error:
    ``warnings.simplefilter("error", plainwrit.TruncatedInputWarning)``."""


_ERRORS: Dict[Status, Type[PlainwritError]] = {
    cls.status: cls
    for cls in (
        CannotOpenInputError,
        CannotOpenOutputError,
        OutputIsInputError,
        CannotReadError,
        CannotWriteError,
        NotEnoughMemoryError,
    )
}


def convert(data: bytes | str) -> bytes:
    """Converts HTML into plain text, as the program's filter and decoder do.

    ``data`` is the page's bytes (``bytes``, ``bytearray``, ``memoryview`` or
    any other bytes-like object), or a ``str``, which is taken as its UTF-8
    bytes. A NUL byte ends the text. Returns the text as bytes, with LF line
    ends: never longer than the input; Latin-1 bytes where references were
    decoded, every other byte as it came. There is no size limit.
    """
    return _plainwrit.convert(data)


def convert_stored(data: bytes | str) -> bytes:
    """Gives the exact bytes the program writes for a file holding ``data``.

    ``data`` is taken as in :func:`convert`, as the bytes of a stored file:
    the program's text-mode rules apply (CR LF is read as LF, the first
    Ctrl-Z byte ends the input) and every LF of the result is written as
    CR LF. For input of at most :data:`READ_LIMIT` bytes the result equals
    the program's output file; longer input is converted whole.
    """
    return _plainwrit.convert_stored(data)


def convert_file(input: FilePath, output: FilePath) -> Status:
    """Converts the file ``input`` into the file ``output`` as the program does.

    The paths are ``str``, ``bytes`` or path objects. The output is created,
    or emptied when it exists. At most :data:`READ_LIMIT` bytes of the input
    are converted; an output that is the input file is refused and left
    untouched.

    Returns :attr:`Status.OK`, or :attr:`Status.OK_TRUNCATED` when the input
    was longer than the limit, which also issues a
    :class:`TruncatedInputWarning` with the program's warning. Raises the
    :class:`PlainwritError` subclass of the failure otherwise, carrying the
    status, its message and the program's exit code; ``TypeError`` for
    paths of another type and ``ValueError`` for a path with a NUL in it.
    """
    input_bytes = os.fsencode(input)
    output_bytes = os.fsencode(output)
    code, truncated = _plainwrit.convert_file(input_bytes, output_bytes)
    status = Status(code)

    def line(about: Status) -> str:
        return os.fsdecode(_plainwrit.status_line(about, input_bytes, output_bytes))

    if truncated:
        warnings.warn(line(Status.OK_TRUNCATED), TruncatedInputWarning, stacklevel=2)
    if status in (Status.OK, Status.OK_TRUNCATED):
        return status
    error = _ERRORS.get(status, PlainwritError)
    raise error(status, line(status), input, output, truncated)
