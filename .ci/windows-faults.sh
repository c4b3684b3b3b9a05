#!/usr/bin/env bash
# The Windows fault seam stays in the tests: the shipped programs and DLLs of
# both Windows builds hold no trace of it (no fault_seam symbol, no
# PLAINWRIT_FAULT setting), while the test build of the program, checked the
# same way, does. Then each console write on a real console is made to fail.
# The walk of every other fault runs with each build's tests
# (plainwrit_failure_tests, under Wine). Run after the windows-i686 and
# windows-x86_64 workflows, in the Wine prefix whose server is running.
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

echo "== Windows: each console write made to fail in turn, on a real console"
# The walk of plainwrit_failure_tests sees the redirected streams; Wine gives
# a program a console of its own only on a terminal, which script(1) makes.
# A failed console write loses its piece of a line and nothing else: every
# run must still end with its exit code, the input untouched and the output
# as without the fault.
wine=/usr/lib/wine/wine
faulty=$PWD/build/windows-i686/tests/plainwrit_faulty.exe
examples=$PWD/examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples/sample.html" "$work/in.html"
export LC_ALL=C.UTF-8 WINEDEBUG=-all
injected=0
walk_console() {  # <input> <expected exit code>
  local input=$1 expected=$2 n=1 status
  while :; do
    rm -f "$work/log" "$work/out.txt"
    status=0
    (cd "$work" && PLAINWRIT_FAULT="console error $n" PLAINWRIT_FAULT_LOG="$work/log" SHELL=/bin/bash \
      script -qec "$(printf '%q ' "$wine" "$faulty" "$input" out.txt)" /dev/null </dev/null >/dev/null) ||
      status=$?
    [ -f "$work/log" ] || break
    cat "$work/log" >>"$work/injected.log"
    [ "$status" = "$expected" ] || { echo "console error $n on $input: exit code $status" >&2; exit 1; }
    cmp "$work/in.html" "$examples/sample.html"
    if [ "$expected" = 0 ]; then
      cmp "$work/out.txt" "$examples/sample.txt"
    elif [ -e "$work/out.txt" ]; then
      echo "console error $n on $input: an output was made" >&2
      exit 1
    fi
    n=$((n + 1))
  done
  [ "$n" -gt 1 ] || { echo "no console write of a run on $input reached the seam" >&2; exit 1; }
  injected=$((injected + n - 1))
}
walk_console in.html 0
walk_console тест.html 3  # missing, and named on the console in UTF-16
narrow=$(grep -c WriteConsoleA "$work/injected.log" || true)
wide=$(grep -c WriteConsoleW "$work/injected.log" || true)
if [ "$narrow" -eq 0 ] || [ "$wide" -eq 0 ] || [ $((narrow + wide)) -ne "$injected" ]; then
  echo "the runs did not write to a console:" >&2
  cat "$work/injected.log" >&2
  exit 1
fi
echo "console faults injected: $injected ($narrow WriteConsoleA, $wide WriteConsoleW), each run ended as without it"
