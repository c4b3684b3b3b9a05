#!/usr/bin/env bash
# The in-memory conversion on the x86-64 and i686 Linux builds and on the
# 32-bit Windows program, in one sitting on one processor: each build's
# conversion_timing in turn, one after the other, several times over, so that
# a slow moment of the machine falls on all of them alike. The figures of each
# run are beside its own memcpy.
#
#   bench/timing.sh [sittings] [rounds]
#
# Needs the bench, linux-i686 and windows-i686 builds (all three optimised as
# released: `cmake --workflow --preset bench` or `cmake --preset bench &&
# cmake --build --preset bench`, and the same for the other two) and, for the
# last, 32-bit Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

sittings=${1:-3}
rounds=${2:-40}
x86_64=build/bench/bench/conversion_timing
i686=build/linux-i686/bench/conversion_timing
pe32=build/windows-i686/bench/conversion_timing.exe
for program in "$x86_64" "$i686" "$pe32"; do
  [ -x "$program" ] || [ -f "$program" ] || { echo "not built: $program" >&2; exit 1; }
done
export WINEDEBUG=-all

for ((sitting = 1; sitting <= sittings; sitting++)); do
  echo "== sitting $sitting"
  "$x86_64" "$rounds"
  "$i686" "$rounds"
  /usr/lib/wine/wine "$pe32" "$rounds"
done
