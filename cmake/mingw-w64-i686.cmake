# Toolchain file: cross-compile Plainwrit for 32-bit Windows (i686) with
# Debian's MinGW-w64 "-posix" compilers (package g++-mingw-w64-i686-posix).
# The .exe is linked statically, so it needs only KERNEL32.dll and msvcrt.dll.
# Its tests run here under 32-bit Wine (Debian's wine32:i386, after
# `dpkg --add-architecture i386`), whose loader is /usr/lib/wine/wine: when
# it is installed it becomes CMAKE_CROSSCOMPILING_EMULATOR, so ctest (and
# gtest_discover_tests) run the PE32 .exe files through it.
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#   cmake --build build-win32
#   export WINEDEBUG=-all WINEPREFIX=$(mktemp -d)
#   /usr/lib/wine/wine wineboot --init; /usr/lib/wine/wineserver -w
#   /usr/lib/wine/wineserver -p >/dev/null 2>&1      # start the server
#   /usr/lib/wine/wine cmd /c exit >/dev/null 2>&1   # before ctest
#   ctest --test-dir build-win32
#   /usr/lib/wine/wineserver -k

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(MINGW_TRIPLE i686-w64-mingw32)

set(CMAKE_C_COMPILER   ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${MINGW_TRIPLE}-windres)

# The vector paths (up to AVX-512) are compiled per function and chosen at
# run time. The compilers may keep 32- and 64-byte values in stack slots that
# are only 16-byte aligned here, so the assembler turns every aligned vector
# move into an unaligned one; CI checks the .exe for any that are left.
set(CMAKE_C_FLAGS_INIT   "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# Look for headers and libraries only in the MinGW sysroot, for programs
# (code generators and the like) only on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime: no libstdc++-6.dll, libgcc_s_dw2-1.dll or libwinpthread-1.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Run the built .exe files (tests, try_run) under 32-bit Wine when it is
# installed. Debian puts the loader in /usr/lib/wine, not on PATH; on a
# machine with only wine64 there is no 32-bit loader, and the tests of this
# build are built but not listed.
if(EXISTS /usr/lib/wine/wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)
endif()
