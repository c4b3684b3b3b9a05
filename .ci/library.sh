#!/usr/bin/env bash
# The library from outside the tree: the shared library exports exactly the
# names of the Debian symbols file (packaging/libplainwrit1.symbols: a change
# of the interface must change that list) and holds none of the program's
# own code (its console lines, its handling of failed writes), then the release build is installed into a scratch prefix with a plain
# `cmake --install`, and examples/convert.c is built against it as C99 with
# every warning an error, by C-only users: through the CMake package
# (project(... C), the shared and the static library), through pkg-config
# (shared, and --static for a fully static program) and by hand against
# libplainwrit.a. Each converts the bundled page into its stored text; a
# program on the shared library in this prefix starts only with the ways the
# README gives (an rpath, LD_LIBRARY_PATH). The Python example converts the
# page too; with the Windows builds, the C program against each DLL under
# Wine as well (32-bit Wine for the shipped 32-bit DLL, wine64 for the 64-bit
# one). Needs the release build. Any failure fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== the library: exported names, and a C and a Python user of the installed tree"
build=$PWD/build/release
so=$build/libplainwrit.so.1
[ "$(readelf -d "$so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')" = libplainwrit.so.1 ]
# The exported names, as the symbols file lists them.
exports=$(sed -n 's/^ \([a-z_0-9]*\)@Base .*/\1/p' packaging/libplainwrit1.symbols | sort)
diff -u <(echo "$exports") <(nm -D --defined-only "$so" | awk '{print $3}' | sort)
if nm -C "$so" | grep -Ei 'writeConsoleLine|makeWriteFailuresReportable|sigaction|signal'; then
  echo "the shared library carries the program's own code" >&2
  exit 1
fi
# The static library's own global names, too, begin with plainwrit_ where
# a user can call them.
nm -g --defined-only "$build/libplainwrit.a" | awk '$2 == "T" {print $3}' | grep '^plainwrit_' | sort |
  diff -u <(echo "$exports") -

scratch=$build/library-check
rm -rf "$scratch" && mkdir -p "$scratch"
prefix=$scratch/prefix
# A plain install: the program, the library, the header, the CMake package
# and plainwrit.pc.
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name libplainwrit.so.1)")
for file in "$prefix/bin/plainwrit" "$prefix/include/plainwrit.h" "$libdir/libplainwrit.a" \
  "$libdir/libplainwrit.so" "$libdir/pkgconfig/plainwrit.pc" "$libdir/cmake/Plainwrit/PlainwritConfig.cmake"; do
  [ -f "$file" ] || { echo "a plain install lacks $file" >&2; exit 1; }
done

# converts <program> [command prefix...]: the program turns the bundled page
# into its stored text.
converts() {
  local program=$1
  shift
  "$@" "$program" examples/sample.html >"$program.txt"
  cmp "$program.txt" examples/sample.txt
}
# needs_no_shared_library <program>: the static library went into it.
needs_no_shared_library() {
  if readelf -d "$1" | grep -q 'NEEDED.*libplainwrit'; then
    echo "$1 needs the shared library" >&2
    exit 1
  fi
}
# Is a libplainwrit.so.1 in the loader's own search path (an installed
# package)? Then a program finds one without help.
system_library=no
if ldconfig -p | grep -q 'libplainwrit\.so\.1 '; then system_library=yes; fi

# Through the CMake package, from a C-only project: the static target brings
# the C++ runtime along by itself.
mkdir -p "$scratch/cmake-user"
cat >"$scratch/cmake-user/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(plainwrit_user C)
find_package(Plainwrit 1.0 REQUIRED)
add_executable(convert_shared "$PWD/examples/convert.c")
target_link_libraries(convert_shared PRIVATE Plainwrit::plainwrit)
add_executable(convert_static "$PWD/examples/convert.c")
target_link_libraries(convert_static PRIVATE Plainwrit::plainwrit_static)
foreach(target convert_shared convert_static)
  set_target_properties(\${target} PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  target_compile_options(\${target} PRIVATE -Wall -Wextra -Werror)
endforeach()
CMAKE
cmake -S "$scratch/cmake-user" -B "$scratch/cmake-user/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/cmake-user/build" -j2 >/dev/null
# In its build tree the program finds the library through the rpath CMake gives it.
converts "$scratch/cmake-user/build/convert_shared"
converts "$scratch/cmake-user/build/convert_static"
needs_no_shared_library "$scratch/cmake-user/build/convert_static"
# The shared build uses the installed .so, not a copy of the code.
# (ldd's list is read whole first: grep -q stopping early would fail the pipe.)
libraries=$(ldd "$scratch/cmake-user/build/convert_shared")
grep -qF "$libdir/libplainwrit.so.1" <<<"$libraries"

# Through pkg-config.
export PKG_CONFIG_PATH=$libdir/pkgconfig
[ "$(pkg-config --modversion plainwrit)" = "$(sed -n 's/.*VERSION_STRING "\(.*\)"/\1/p' \
  "$prefix/include/plainwrit_version.h")" ]
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror $(pkg-config --cflags plainwrit) examples/convert.c \
  $(pkg-config --libs plainwrit) -o "$scratch/convert_pc"
# A library outside the loader's search path: the program does not start on
# its own, and starts with LD_LIBRARY_PATH...
if [ "$system_library" = no ]; then
  if "$scratch/convert_pc" examples/sample.html >/dev/null 2>"$scratch/not-found.txt" ||
    ! grep -q 'libplainwrit.so.1: cannot open shared object file' "$scratch/not-found.txt"; then
    echo "convert_pc started without finding the library: $(cat "$scratch/not-found.txt")" >&2
    exit 1
  fi
fi
converts "$scratch/convert_pc" env LD_LIBRARY_PATH="$libdir"
# ... or with the library's folder as its rpath.
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror $(pkg-config --cflags plainwrit) examples/convert.c \
  $(pkg-config --libs plainwrit) -Wl,-rpath,"$(pkg-config --variable=libdir plainwrit)" \
  -o "$scratch/convert_rpath"
converts "$scratch/convert_rpath"
# A fully static program through pkg-config --static.
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror -static $(pkg-config --static --cflags plainwrit) examples/convert.c \
  $(pkg-config --static --libs plainwrit) -o "$scratch/convert_pc_static"
converts "$scratch/convert_pc_static"
file "$scratch/convert_pc_static" | grep -q 'statically linked' ||
  { echo "convert_pc_static is not linked statically" >&2; exit 1; }
# By hand, as the README gives it.
cc -std=c99 -Wall -Wextra -Werror -I"$prefix/include" examples/convert.c "$libdir/libplainwrit.a" \
  -lstdc++ -lm -o "$scratch/convert_by_hand"
converts "$scratch/convert_by_hand"
needs_no_shared_library "$scratch/convert_by_hand"

# The Python example, through ctypes, against the installed .so.
python3 examples/convert.py examples/sample.html "$libdir/libplainwrit.so.1" >"$scratch/py.txt"
cmp "$scratch/py.txt" examples/sample.txt
echo "library: exports, a plain install, C-only users through the CMake package (shared and static)," \
  "pkg-config (shared, rpath, --static) and by hand, and the Python example ok"

# The same C program against each Windows DLL: the 32-bit one, which the
# .zip ships, under 32-bit Wine, and the 64-bit one under wine64, when those
# builds are there. It writes its standard output in binary mode, so the
# bytes compare as they are.
for arch in i686 x86_64; do
  win=$PWD/build/windows-$arch
  loader=/usr/lib/wine/wine
  [ "$arch" = x86_64 ] && loader=/usr/lib/wine/wine64
  [ -f "$win/plainwrit.dll" ] && [ -x "$loader" ] || continue
  mkdir -p "$scratch/$arch"
  "$arch-w64-mingw32-gcc-posix" -std=c99 -Wall -Wextra -Werror -Iinclude -I"$win/include" \
    examples/convert.c "$win/libplainwrit.dll.a" -o "$scratch/$arch/convert.exe"
  cp "$win/plainwrit.dll" "$scratch/$arch/"
  WINEDEBUG=-all "$loader" "$scratch/$arch/convert.exe" examples/sample.html >"$scratch/$arch/wine.txt"
  cmp "$scratch/$arch/wine.txt" examples/sample.txt
  echo "library: the C program against the $arch plainwrit.dll under $(basename "$loader") ok"
done
