// The Python package's extension module: the library's C interface, built
// from the same sources, with Python objects in and out. The calls that
// take time release the interpreter's lock, since the library keeps no
// state and is safe from many threads at once; plainwrit/__init__.py turns
// statuses into exceptions and carries the documentation.
//
// Copyright (c) 2026 The Plainwrit developers. MIT licence.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>

#include "plainwrit.h"

namespace {

// Shrinks a bytes object made with room to spare to the length used; on
// failure the object is gone and null is returned, as Python's own resize.
PyObject* shrunk(PyObject* bytes, std::size_t length) {
    if (_PyBytes_Resize(&bytes, static_cast<Py_ssize_t>(length)) != 0) return nullptr;
    return bytes;
}

// convert(data) -> bytes: the text (LF line ends) of HTML given as a
// bytes-like object, or as a str taken as its UTF-8 bytes ("s*").
PyObject* convert(PyObject* /*module*/, PyObject* args) {
    Py_buffer data;
    if (PyArg_ParseTuple(args, "s*:convert", &data) == 0) return nullptr;
    const auto length = static_cast<std::size_t>(data.len);
    if (length == 0) {
        // Python shares its one empty bytes object: it is not written to.
        PyBuffer_Release(&data);
        return PyBytes_FromStringAndSize("", 0);
    }
    // One byte more than the input for the NUL the call writes: a bytes
    // object always has room for one past its size.
    PyObject* text = PyBytes_FromStringAndSize(nullptr, data.len);
    if (text == nullptr) {
        PyBuffer_Release(&data);
        return nullptr;
    }
    std::size_t written = 0;
    Py_BEGIN_ALLOW_THREADS;
    written =
        plainwrit_convert(static_cast<const char*>(data.buf), length, PyBytes_AS_STRING(text));
    Py_END_ALLOW_THREADS;
    PyBuffer_Release(&data);
    // Only a null pointer makes the call fail, and neither pointer is null.
    return shrunk(text, written);
}

// convert_stored(data) -> bytes: the bytes the program writes for a file
// holding `data`.
PyObject* convertStored(PyObject* /*module*/, PyObject* args) {
    Py_buffer data;
    if (PyArg_ParseTuple(args, "s*:convert_stored", &data) == 0) return nullptr;
    const auto size = static_cast<std::size_t>(data.len);
    const std::size_t room = plainwrit_stored_room(size);
    if (room == 0 || room > static_cast<std::size_t>(PY_SSIZE_T_MAX)) {
        PyBuffer_Release(&data);
        return PyErr_NoMemory();
    }
    PyObject* written = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(room));
    if (written == nullptr) {
        PyBuffer_Release(&data);
        return nullptr;
    }
    std::size_t writtenSize = 0;
    plainwrit_status status = PLAINWRIT_OK;
    Py_BEGIN_ALLOW_THREADS;
    status = plainwrit_convert_stored(static_cast<const char*>(data.buf), size,
                                      PyBytes_AS_STRING(written), room, &writtenSize);
    Py_END_ALLOW_THREADS;
    PyBuffer_Release(&data);
    if (status != PLAINWRIT_OK) {
        Py_DECREF(written);
        return PyErr_Format(PyExc_SystemError, "plainwrit_convert_stored: %s",
                            plainwrit_status_message(status));
    }
    return shrunk(written, writtenSize);
}

// convert_file(input, output) -> (status, truncated), the paths as bytes
// without NUL ("y"): the file system's encoding, which is UTF-8 on Windows,
// as plainwrit_convert_file takes them there.
PyObject* convertFile(PyObject* /*module*/, PyObject* args) {
    const char* input = nullptr;
    const char* output = nullptr;
    if (PyArg_ParseTuple(args, "yy:convert_file", &input, &output) == 0) return nullptr;
    int truncated = 0;
    plainwrit_status status = PLAINWRIT_OK;
    Py_BEGIN_ALLOW_THREADS;
    status = plainwrit_convert_file(input, output, &truncated);
    Py_END_ALLOW_THREADS;
    return Py_BuildValue("(iO)", static_cast<int>(status), truncated != 0 ? Py_True : Py_False);
}

PyObject* statusMessage(PyObject* /*module*/, PyObject* args) {
    int status = 0;
    if (PyArg_ParseTuple(args, "i:status_message", &status) == 0) return nullptr;
    return PyUnicode_FromString(plainwrit_status_message(static_cast<plainwrit_status>(status)));
}

// status_line(status, input, output) -> bytes: the program's console line,
// with the path it names as given.
PyObject* statusLine(PyObject* /*module*/, PyObject* args) {
    int status = 0;
    const char* input = nullptr;
    const char* output = nullptr;
    if (PyArg_ParseTuple(args, "iyy:status_line", &status, &input, &output) == 0) return nullptr;
    const auto code = static_cast<plainwrit_status>(status);
    const std::size_t length = plainwrit_status_line(code, input, output, nullptr, 0);
    if (length == 0) return PyBytes_FromStringAndSize("", 0);  // as for convert's empty text
    PyObject* line = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(length));
    if (line == nullptr) return nullptr;
    // The bytes object's room for one past its size takes the NUL.
    (void)plainwrit_status_line(code, input, output, PyBytes_AS_STRING(line), length + 1);
    return line;
}

PyObject* exitCode(PyObject* /*module*/, PyObject* args) {
    int status = 0;
    if (PyArg_ParseTuple(args, "i:exit_code", &status) == 0) return nullptr;
    return PyLong_FromLong(plainwrit_exit_code(static_cast<plainwrit_status>(status)));
}

PyObject* version(PyObject* /*module*/, PyObject* /*unused*/) {
    return PyUnicode_FromString(plainwrit_version());
}

// clang-format off
PyMethodDef kMethods[] = {
    {"convert", convert, METH_VARARGS,
     "convert(data, /) -> bytes: the text of HTML bytes, LF line ends."},
    {"convert_stored", convertStored, METH_VARARGS,
     "convert_stored(data, /) -> bytes: the bytes the program writes for a file."},
    {"convert_file", convertFile, METH_VARARGS,
     "convert_file(input, output, /) -> (status, truncated), paths as bytes."},
    {"status_message", statusMessage, METH_VARARGS,
     "status_message(status, /) -> str: a status's short text."},
    {"status_line", statusLine, METH_VARARGS,
     "status_line(status, input, output, /) -> bytes: the program's console line."},
    {"exit_code", exitCode, METH_VARARGS,
     "exit_code(status, /) -> int: the program's exit code for a status."},
    {"version", version, METH_NOARGS,
     "version() -> str: the library's version."},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT,
    "plainwrit._plainwrit",
    "The library's C interface; use the plainwrit package instead.",
    0,
    kMethods,
    nullptr, nullptr, nullptr, nullptr,
};
// clang-format on

}  // namespace

PyMODINIT_FUNC PyInit__plainwrit() {
    PyObject* module = PyModule_Create(&kModule);
    if (module == nullptr) return nullptr;
    if (PyModule_AddIntConstant(module, "READ_LIMIT", PLAINWRIT_READ_LIMIT) != 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
