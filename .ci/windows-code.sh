#!/usr/bin/env bash
# Checks the machine code of both Windows programs, after the windows-i686
# and windows-x86_64 builds:
# - no aligned 32- or 64-byte vector move: the compilers may give such values
#   stack slots aligned to 16 bytes only;
# - no call from the program's own functions into the compiler's helper
#   library (a 64-bit count, division or shift done by a function call on a
#   32-bit target), which would slow down the conversion's loops.
# Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
for build in windows-i686 windows-x86_64; do
  case $build in
    windows-i686) tools=i686-w64-mingw32 ;;
    *) tools=x86_64-w64-mingw32 ;;
  esac
  exe=build/$build/plainwrit.exe
  code=$("$tools-objdump" -d --no-show-raw-insn "$exe")
  if grep -E 'vmov(dqa|aps|apd|nt[a-z]*)[0-9]*[[:space:]].*%[yz]mm' <<<"$code"; then
    echo "$exe has aligned wide vector moves" >&2
    status=1
  fi
  # The program's own functions: those its library, its own parts and main define.
  ours=$( ("$tools-nm" --defined-only "build/$build/libplainwrit_core.a"
    "$tools-nm" --defined-only "build/$build/libplainwrit_program_parts.a"
    "$tools-nm" --defined-only "build/$build/CMakeFiles/plainwrit.dir/src/main.cpp.obj") 2>/dev/null |
    awk '$2 ~ /^[tT]$/ {print $3}' | sort -u)
  [ -n "$ours" ] || { echo "no symbols of the program's own code in $build" >&2; exit 1; }
  # Each call into a helper, as "caller helper".
  calls=$(awk '/^[0-9a-f]+ <.*>:$/ {fn = substr($2, 2, length($2) - 3)}
               /call.*<_*(u?(div|mod)|ctz|clz|ffs|popcount|parity|ashl|ashr|lshr|mul|neg|u?cmp|bswap)[a-z]*[dt]i[0-9]>/ {
                 helper = $NF; gsub(/[<>]/, "", helper); print fn, helper }' <<<"$code" | sort -u)
  found=$(join <(awk '{print $1, $2}' <<<"$calls" | sort) <(tr ' ' '\n' <<<"$ours" | sort) || true)
  if [ -n "$found" ]; then
    echo "$exe: the program's own code calls the compiler's helpers:" >&2
    echo "$found" >&2
    status=1
  fi
  echo "$exe: $(wc -l <<<"$ours") functions of its own, none with a helper call or an aligned wide move"
done
exit $status
