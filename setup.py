"""Builds the plainwrit Python package's extension module from the same C++
sources as the program and the C library: the list in cmake/core_sources.txt,
which the CMake build reads too, and the version given to project() in
CMakeLists.txt. Nothing is downloaded; the project's description is in
pyproject.toml.

    pip install .                                       # from the tree
    python3 -m build --no-isolation                     # an sdist and a wheel

Copyright (c) 2026 The Plainwrit developers. MIT licence.
"""

import os
import re

from setuptools import Extension, setup

# Where setuptools builds, beside the CMake builds, so that the tree stays clean.
BUILD_DIR = os.path.join("build", "python")


def project_version():
    """The VERSION given to project() in CMakeLists.txt."""
    with open("CMakeLists.txt", encoding="utf-8") as cmake:
        found = re.search(r"project\(\s*plainwrit\s+VERSION\s+([0-9.]+)", cmake.read())
    if found is None:
        raise SystemExit("CMakeLists.txt: no project(plainwrit VERSION ...)")
    return found.group(1)


def core_sources():
    """The library's sources, one path a line, from the top of the tree."""
    with open(os.path.join("cmake", "core_sources.txt"), encoding="utf-8") as listing:
        lines = (line.strip() for line in listing)
        return [line for line in lines if line and not line.startswith("#")]


def version_header(version):
    """Writes plainwrit_version.h as the CMake build's configure_file does;
    returns the folder it is in."""
    major, minor = (version.split(".") + ["0"])[:2]
    with open(os.path.join("include", "plainwrit_version.h.in"), encoding="utf-8") as template:
        text = template.read()
    for name, value in (
        ("PROJECT_VERSION_MAJOR", major),
        ("PROJECT_VERSION_MINOR", minor),
        ("PROJECT_VERSION", version),
    ):
        text = text.replace("@" + name + "@", value)
    folder = os.path.join(BUILD_DIR, "include")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "plainwrit_version.h")
    # Written only when it changes, so that nothing is compiled again for it.
    try:
        with open(path, encoding="utf-8") as old:
            if old.read() == text:
                return folder
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as header:
        header.write(text)
    return folder


VERSION = project_version()
SOURCES = core_sources()
# The headers sit beside the sources.
SOURCE_DIRS = sorted({os.path.dirname(source) for source in SOURCES})
WARNINGS = ["-Wall", "-Wextra", "-Wpedantic"]
if os.environ.get("PLAINWRIT_WARNINGS_AS_ERRORS"):
    WARNINGS.append("-Werror")

setup(
    version=VERSION,
    package_dir={"": "python"},
    packages=["plainwrit"],
    # The types, and not the module's C++ source, beside the Python layer.
    package_data={"plainwrit": ["py.typed", "*.pyi"]},
    include_package_data=False,
    ext_modules=[
        Extension(
            "plainwrit._plainwrit",
            sources=[os.path.join("python", "plainwrit", "_plainwrit.cpp")] + SOURCES,
            include_dirs=["include", version_header(VERSION)] + SOURCE_DIRS,
            language="c++",
            # Only the module's entry leaves it, as only the plainwrit_
            # names leave the shared library.
            extra_compile_args=["-std=c++17", "-fvisibility=hidden",
                                "-fvisibility-inlines-hidden"] + WARNINGS,
        )
    ],
    options={
        "build": {"build_base": BUILD_DIR},
        "build_ext": {"parallel": os.cpu_count() or 1},
    },
)
