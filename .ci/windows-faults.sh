#!/usr/bin/env bash
# The Windows fault seam stays in the tests: the shipped programs and DLLs of
# both Windows builds hold no trace of it (no fault_seam symbol, no
# PLAINWRIT_FAULT setting), while the test build of the program, checked the
# same way, does. The walk of every fault itself runs with the windows-i686
# tests (plainwrit_failure_tests, under 32-bit Wine). Run after the
# windows-i686 and windows-x86_64 workflows.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== Windows: the shipped programs hold no trace of the fault seam"
has_seam() {  # <tool prefix> <file>
  "$1-nm" -C "$2" 2>/dev/null | grep fault_seam >/dev/null || grep -qa PLAINWRIT_FAULT "$2"
}
for build in windows-i686:i686-w64-mingw32 windows-x86_64:x86_64-w64-mingw32; do
  dir=build/${build%%:*}
  tools=${build#*:}
  [ -f "$dir/plainwrit.exe" ] || { echo "$dir/plainwrit.exe is missing" >&2; exit 1; }
  for file in "$dir/plainwrit.exe" "$dir/plainwrit.dll"; do
    [ -f "$file" ] || continue
    if has_seam "$tools" "$file"; then
      echo "$file contains the fault seam" >&2
      exit 1
    fi
    echo "$file: no fault seam"
  done
  # The check finds the seam where it is.
  faulty=$dir/tests/plainwrit_faulty.exe
  [ -f "$faulty" ] || { echo "$faulty is missing" >&2; exit 1; }
  has_seam "$tools" "$faulty" || { echo "the check does not find the seam in $faulty" >&2; exit 1; }
done
