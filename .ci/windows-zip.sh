#!/usr/bin/env bash
# Makes the Windows .zip from the windows-i686 build with the command the
# README gives, and checks what a user finds in it
# (tests/windows_zip_test.cmake), that its program is the build's, stripped,
# and, under 32-bit Wine, that what its README.txt tells works: the cmd
# recipes for a folder with the program from the .zip
# (tests/batch_recipes_test.sh), and convert.c built against the DLL and
# against the static library as shown there. Uses the caller's WINEPREFIX
# and Wine server when given, else a prefix of its own. Any failure fails
# the run.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== Windows .zip"
build=build/windows-i686
rm -f "$build"/plainwrit-*-win32.zip
cpack --preset windows-i686
zips=("$build"/plainwrit-*-win32.zip)
zip=${zips[0]}
[ -f "$zip" ] || { echo "no .zip was made" >&2; exit 1; }
folder=$(basename "$zip" .zip)
scratch=$build/zip-check
cmake -DZIP="$zip" -DFOLDER="$folder" -DSOURCE_DIR="$PWD" -DSCRATCH="$scratch" \
  -P tests/windows_zip_test.cmake
# The packed program: the build's, without its symbols (strip dates the image
# SOURCE_DATE_EPOCH, which cpack takes from the last commit).
rm -rf "$scratch" && mkdir -p "$scratch"
(cd "$scratch" && cmake -E tar xf "../$(basename "$zip")")
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)} \
  i686-w64-mingw32-strip -o "$scratch/stripped.exe" "$build/plainwrit.exe"
cmp "$scratch/$folder/plainwrit.exe" "$scratch/stripped.exe"
i686-w64-mingw32-objdump -t "$scratch/$folder/plainwrit.exe" | grep -q 'no symbols' ||
  { echo "the packed plainwrit.exe is not stripped" >&2; exit 1; }

# What README.txt tells a Windows user, under 32-bit Wine.
wine=/usr/lib/wine/wine
export WINEDEBUG=-all
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$(mktemp -d)
  export WINEPREFIX
  trap '/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
  /usr/lib/wine/wineserver -p >/dev/null 2>&1
  "$wine" cmd /c exit >/dev/null 2>&1
fi
bash tests/batch_recipes_test.sh cmd "$scratch/$folder/plainwrit.exe"
# convert.c in the unpacked folder, built both ways README.txt shows.
(
  cd "$scratch/$folder"
  i686-w64-mingw32-gcc-posix -std=c99 -Wall -Wextra -Werror -I. convert.c libplainwrit.dll.a -o convert.exe
  i686-w64-mingw32-gcc-posix -std=c99 -Wall -Wextra -Werror -static -DPLAINWRIT_STATIC -I. convert.c \
    libplainwrit.a -lstdc++ -o convert-static.exe
  for program in convert.exe convert-static.exe; do
    "$wine" "$program" sample.html >out.txt
    cmp out.txt sample.txt || { echo "$program in the .zip's folder: not the sample's text" >&2; exit 1; }
  done
  # The static one needs no DLL but the system's.
  i686-w64-mingw32-objdump -p convert-static.exe | grep -q 'DLL Name: plainwrit.dll' &&
    { echo "convert-static.exe needs plainwrit.dll" >&2; exit 1; }
  echo "convert.c against plainwrit.dll and libplainwrit.a from the .zip, under Wine: ok"
)
rm -rf "$scratch"
# Each DLL exports the names of the Linux library and the UTF-16 file call,
# and nothing else.
for dll in build/windows-i686/plainwrit.dll build/windows-x86_64/plainwrit.dll; do
  [ -f "$dll" ] || continue
  diff -u <( (sed -n 's/^ \([a-z_0-9]*\)@Base .*/\1/p' packaging/libplainwrit1.symbols
    echo plainwrit_convert_file_w) | sort) \
    <(objdump -p "$dll" | sed -n '/Ordinal\/Name Pointer/,/^$/p' | awk '/^\t\[/ {print $3}' | sort)
done
echo "$zip: $(unzip -Z1 "$zip" 2>/dev/null | tr '\n' ' ' || true)ok"
