"""The Python package against the C library and the program.

Run with pytest on an installed package. PLAINWRIT_LIBRARY, the path of a
libplainwrit.so built from the same tree, and PLAINWRIT_PROGRAM, the
plainwrit program, let the tests compare each result with theirs; without
them those comparisons are skipped (.ci/python.sh sets both).

Copyright (c) 2026 The Plainwrit developers. MIT licence.
"""

import ctypes
import doctest
import importlib.metadata
import os
import pathlib
import pickle
import random
import re
import subprocess
import sys
import threading
import warnings

import pytest

import plainwrit
from plainwrit import Status

TREE = pathlib.Path(__file__).resolve().parents[2]
SAMPLE_HTML = (TREE / "examples" / "sample.html").read_bytes()
SAMPLE_TXT = (TREE / "examples" / "sample.txt").read_bytes()


def generated_pages():
    """Pages of the bytes the rules care about, in random order: the same
    pages on every run."""
    pieces = [b"<p>", b"<br>", b"<tr>", b"<td>", b"</title>", b"<table>", b"</table>",
              b"<script>", b"</script>", b"<", b">", b" ", b"  ", b"1", b"2 3", b"\r\n",
              b"\r", b"\n", b"\t", b"\x1a", b"\x00", b"&amp;", b"&lt;", b"&nbsp;",
              b"&#160;", b"&#233;", b"&eacute;", b"&euro;", b"&#x41;", b"&amp", b"&",
              b"\xc3\xa9", b"\xff", b"word", b"\"", b"'"]
    rng = random.Random(28)
    return [b"".join(rng.choice(pieces) for _ in range(rng.randrange(0, 200)))
            for _ in range(300)]


PAGES = [SAMPLE_HTML, b"", b"<p>Caf&eacute; 1 000 &amp; more<br>Open"] + generated_pages()


@pytest.fixture(scope="module")
def library():
    """The C library through ctypes, as examples/convert.py loads it."""
    path = os.environ.get("PLAINWRIT_LIBRARY")
    if not path:
        pytest.skip("PLAINWRIT_LIBRARY names no C library to compare with")
    lib = ctypes.CDLL(path)
    lib.plainwrit_convert.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p]
    lib.plainwrit_convert.restype = ctypes.c_size_t
    lib.plainwrit_stored_room.argtypes = [ctypes.c_size_t]
    lib.plainwrit_stored_room.restype = ctypes.c_size_t
    lib.plainwrit_convert_stored.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p,
                                             ctypes.c_size_t, ctypes.POINTER(ctypes.c_size_t)]
    lib.plainwrit_convert_stored.restype = ctypes.c_int
    lib.plainwrit_version.restype = ctypes.c_char_p
    lib.plainwrit_status_message.argtypes = [ctypes.c_int]
    lib.plainwrit_status_message.restype = ctypes.c_char_p
    lib.plainwrit_exit_code.argtypes = [ctypes.c_int]
    lib.plainwrit_exit_code.restype = ctypes.c_int
    return lib


@pytest.fixture(scope="module")
def program():
    path = os.environ.get("PLAINWRIT_PROGRAM")
    if not path:
        pytest.skip("PLAINWRIT_PROGRAM names no program to compare with")
    return path


def test_installed_package_is_used():
    # Not the tree's python/ folder: the package as pip installed it.
    assert pathlib.Path(plainwrit.__file__).parent != TREE / "python" / "plainwrit"


def test_version_is_the_projects():
    cmake = (TREE / "CMakeLists.txt").read_text(encoding="utf-8")
    project = re.search(r"project\(\s*plainwrit\s+VERSION\s+([0-9.]+)", cmake).group(1)
    assert plainwrit.__version__ == project
    assert importlib.metadata.version("plainwrit") == project


def test_documented_example():
    failures, tried = doctest.testmod(plainwrit)
    assert tried > 0 and failures == 0


def test_the_bundled_page():
    assert plainwrit.convert_stored(SAMPLE_HTML) == SAMPLE_TXT
    assert plainwrit.convert(SAMPLE_HTML) == SAMPLE_TXT.replace(b"\r\n", b"\n")


@pytest.mark.parametrize("html, text", [
    (b"", b""),
    (b"<p>Caf&eacute; 1 000 &amp; more<br>Open", b"\nCaf\xe9 1000 & more\nOpen"),
    (b"one\ntwo", b"onetwo"),
    (b"&euro; &#x41; &AMP; &amp", b"&euro; &#x41; &AMP; &amp"),
    (b"&nbsp;&#160;&#255;&yuml;", b"  \xff\xff"),
    (b"a\0<p>b", b"a"),
    (b"x &amp;lt; y", b"x &lt; y"),
    (b"<table><tr><td>1<td>2</table>", b"\n\t1\t2"),
    (b"\xc3\xa9 stays", b"\xc3\xa9 stays"),
])
def test_convert(html, text):
    assert plainwrit.convert(html) == text
    # Any bytes-like object, and a str as its UTF-8 bytes.
    assert plainwrit.convert(bytearray(html)) == text
    assert plainwrit.convert(memoryview(html)) == text
    if all(byte < 0x80 for byte in html):
        assert plainwrit.convert(html.decode("ascii")) == text


def test_str_is_taken_as_utf8():
    assert plainwrit.convert("<p>caf\u00e9 &eacute;") == b"\ncaf\xc3\xa9 \xe9"
    assert plainwrit.convert_stored("a<br>\u20ac") == b"a\r\n\xe2\x82\xac"


@pytest.mark.parametrize("stored, written", [
    (b"", b""),
    (b"a\r\nb<p>c", b"ab\r\nc"),
    (b"<p>x\x1a<p>y", b"\r\nx"),
    (b"a\rb", b"ab"),
    (b"<tr>\r\n<td>&copy;", b"\r\n\t\xa9"),
])
def test_convert_stored(stored, written):
    assert plainwrit.convert_stored(stored) == written


def test_the_c_library_gives_the_same(library):
    assert plainwrit.__version__ == library.plainwrit_version().decode()
    for page in PAGES:
        text = ctypes.create_string_buffer(len(page) + 1)
        length = library.plainwrit_convert(page, len(page), text)
        assert plainwrit.convert(page) == text.raw[:length]
        room = library.plainwrit_stored_room(len(page))
        written = ctypes.create_string_buffer(room)
        size = ctypes.c_size_t(0)
        assert library.plainwrit_convert_stored(page, len(page), written, room,
                                                ctypes.byref(size)) == 0
        assert plainwrit.convert_stored(page) == written.raw[:size.value]


def test_statuses_carry_the_c_librarys_texts_and_exit_codes(library):
    for status in Status:
        assert status.message == library.plainwrit_status_message(status).decode()
        assert status.exit_code == library.plainwrit_exit_code(status)


def test_exit_codes_are_the_programs():
    assert [status.exit_code for status in Status] == [0, 0, 2, 3, 3, 3, 4, 4, 4, 2, 2]


@pytest.mark.parametrize("call", [plainwrit.convert, plainwrit.convert_stored])
@pytest.mark.parametrize("argument, error", [
    (None, TypeError),
    (123, TypeError),
    ([b"<p>"], TypeError),
    (object(), TypeError),
    ("\ud800", UnicodeEncodeError),
])
def test_bad_data(call, argument, error):
    with pytest.raises(error):
        call(argument)


def test_bad_call_forms(tmp_path):
    with pytest.raises(TypeError):
        plainwrit.convert()
    with pytest.raises(TypeError):
        plainwrit.convert(b"a", b"b")
    with pytest.raises(TypeError):
        plainwrit.convert_file(tmp_path / "in.html")


@pytest.mark.parametrize("input, output, error", [
    (None, "out.txt", TypeError),
    ("in.html", 7, TypeError),
    (["in.html"], "out.txt", TypeError),
    ("in\0.html", "out.txt", ValueError),
    ("in.html", b"out\0.txt", ValueError),
])
def test_bad_paths(tmp_path, monkeypatch, input, output, error):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "in.html").write_bytes(b"<p>x")
    with pytest.raises(error):
        plainwrit.convert_file(input, output)
    assert not (tmp_path / "out.txt").exists()


def run_program(program, input, output):
    """The program's exit code and its last line on standard error."""
    run = subprocess.run([program, os.fsdecode(input), os.fsdecode(output)],
                         capture_output=True, check=False)
    lines = run.stderr.decode("utf-8", "surrogateescape").splitlines()
    return run.returncode, lines[-1] if lines else None


def test_a_converted_file(tmp_path):
    source = tmp_path / "page.html"
    source.write_bytes(SAMPLE_HTML)
    for output in (tmp_path / "a.txt", str(tmp_path / "b.txt"), os.fsencode(tmp_path / "c.txt"),
                   tmp_path / "\u00e9t\u00e9 \u00e0 moi.txt"):
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            assert plainwrit.convert_file(source, output) is Status.OK
        assert pathlib.Path(os.fsdecode(output)).read_bytes() == SAMPLE_TXT


def test_an_existing_output_is_emptied_first(tmp_path):
    (tmp_path / "in.html").write_bytes(b"<p>short")
    (tmp_path / "out.txt").write_bytes(b"x" * 1000)
    plainwrit.convert_file(tmp_path / "in.html", tmp_path / "out.txt")
    assert (tmp_path / "out.txt").read_bytes() == b"\r\nshort"


def test_a_truncated_input(tmp_path):
    source = tmp_path / "long.html"
    page = b"<p>" + b"word " * (plainwrit.READ_LIMIT // 5 + 10)
    source.write_bytes(page)
    output = tmp_path / "long.txt"
    with pytest.warns(plainwrit.TruncatedInputWarning) as caught:
        assert plainwrit.convert_file(source, output) is Status.OK_TRUNCATED
    assert str(caught[0].message) == (
        f"Warning: only the first {plainwrit.READ_LIMIT} bytes of {source} were converted")
    assert output.read_bytes() == plainwrit.convert_stored(page[:plainwrit.READ_LIMIT])


def test_a_truncated_input_warns_as_the_program(tmp_path, program):
    source = tmp_path / "long.html"
    source.write_bytes(b"x" * (plainwrit.READ_LIMIT + 1))
    with pytest.warns(plainwrit.TruncatedInputWarning) as caught:
        plainwrit.convert_file(source, tmp_path / "ours.txt")
    run = subprocess.run([program, str(source), str(tmp_path / "its.txt")],
                         capture_output=True, check=True)
    assert run.stderr.decode().splitlines() == [str(caught[0].message)]
    assert (tmp_path / "ours.txt").read_bytes() == (tmp_path / "its.txt").read_bytes()


def failure_cases(tmp_path):
    """(input, output, exception class, status, the program's line): every
    failure a file conversion can meet here, planted in tmp_path."""
    page = tmp_path / "page.html"
    page.write_bytes(SAMPLE_HTML)
    (tmp_path / "folder.html").mkdir()
    (tmp_path / "link.txt").symlink_to(page)
    missing, folder = tmp_path / "missing.html", tmp_path / "folder.html"
    nowhere, link = tmp_path / "missing" / "out.txt", tmp_path / "link.txt"
    cases = [
        (missing, tmp_path / "out1.txt", plainwrit.CannotOpenInputError,
         Status.CANNOT_OPEN_INPUT, f"Could not open file {missing}"),
        (folder, tmp_path / "out2.txt", plainwrit.CannotOpenInputError,
         Status.CANNOT_OPEN_INPUT, f"Could not open file {folder}"),
        (page, nowhere, plainwrit.CannotOpenOutputError,
         Status.CANNOT_OPEN_OUTPUT, f"Could not open file {nowhere}"),
        (page, page, plainwrit.OutputIsInputError,
         Status.OUTPUT_IS_INPUT, f"Could not open file {page}: it is the input file"),
        (page, link, plainwrit.OutputIsInputError,
         Status.OUTPUT_IS_INPUT, f"Could not open file {link}: it is the input file"),
    ]
    if sys.platform.startswith("linux"):
        # Reading a process's memory at offset 0 fails: nothing is mapped there.
        cases.append(("/proc/self/mem", tmp_path / "out3.txt", plainwrit.CannotReadError,
                      Status.CANNOT_READ, "Could not read file /proc/self/mem"))
        cases.append((page, "/dev/full", plainwrit.CannotWriteError,
                      Status.CANNOT_WRITE, "Could not write file /dev/full"))
    return cases


def test_every_failure(tmp_path):
    for input, output, error, status, line in failure_cases(tmp_path):
        with pytest.raises(error) as caught:
            plainwrit.convert_file(input, output)
        failure = caught.value
        assert isinstance(failure, plainwrit.PlainwritError) and isinstance(failure, OSError)
        assert failure.status is status is error.status, line
        assert str(failure) == failure.line == line
        assert failure.exit_code == status.exit_code and failure.exit_code in (3, 4), line
        assert failure.message == status.message, line
        assert (failure.input, failure.output, failure.truncated) == (input, output, False)
        copy = pickle.loads(pickle.dumps(failure))
        assert type(copy) is error and copy.line == line and copy.status is status, line
    # Nothing was created for a missing input, and the input refused as
    # output is untouched.
    assert not (tmp_path / "out1.txt").exists()
    assert (tmp_path / "page.html").read_bytes() == SAMPLE_HTML


def test_every_failure_as_the_program(tmp_path, program):
    for input, output, error, _, line in failure_cases(tmp_path):
        with pytest.raises(error) as caught:
            plainwrit.convert_file(input, output)
        assert run_program(program, input, output) == (caught.value.exit_code, line)


def test_many_threads_at_once():
    expected = [plainwrit.convert_stored(page) for page in PAGES]
    results = {}

    def work(index):
        results[index] = [plainwrit.convert_stored(page) for page in PAGES]

    threads = [threading.Thread(target=work, args=(index,)) for index in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert all(results[index] == expected for index in range(4))
