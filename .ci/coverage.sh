#!/usr/bin/env bash
# The coverage gate: builds the test suite with gcc --coverage (the coverage
# preset), runs it, and fails unless every line and every branch of src/ that
# is built on this machine was run. Prints the per-file tables of lines and
# branches. A line or branch that cannot run here (another platform's half, an
# instruction set this processor lacks) carries a GCOVR_EXCL marker with its
# reason beside it; nothing else is excluded.
set -euo pipefail
cd "$(dirname "$0")/.."

# The kernels written once are compiled into each level's unit, and an
# inline function into each unit that calls it; the linker keeps one copy of
# each. gcov marks a call's exception edge as such in the copy that runs but
# not always in the copies the linker leaves out, where it then counts as a
# branch never taken. The calls of those functions, which throw nothing,
# are these lines; their other branches run in the kept copies.
inline_copy_throw_edges='^\s*(BlockMasks m = classify\(base\);|const TagEffects effects =|for \(std::uint64_t found = Text::ampersands|if \(matchInRegister<|Text::put\(bytes, at, code\);|return Text::storeKept\(|write = decodeRegister<Text>|return decodeEntitiesFinish\(text, length, cursor, chosenKernels|nameTags16\(at)'

# Counts from an earlier run would cover for code that no longer runs.
if [ -d build/coverage ]; then find build/coverage -name '*.gcda' -delete; fi
# The AVX-512 ways are built only where this processor can run them all; on
# any other, none of their lines could run.
avx512=ON
for flag in avx512f avx512bw avx512_vbmi2; do
  grep -qw "$flag" /proc/cpuinfo || avx512=OFF
done
echo "AVX-512 ways built and measured: $avx512"
cmake --preset coverage -DPLAINWRIT_AVX512=$avx512
cmake --build --preset coverage
ctest --preset coverage

# The gate over one build's counts: `name` in the headings, `build` the
# folder, then the options the build's gcov needs. Each gate reads its own
# build's counts only (gcovr would search the whole tree).
gate() {
  local name=$1 build=$2
  shift 2
  local report=$build/coverage.json
  gcovr --root . --filter 'src/' --object-directory "$build" "$@" \
    --exclude-unreachable-branches --exclude-throw-branches \
    --exclude-branches-by-pattern "$inline_copy_throw_edges" --json "$report" "$build"
  echo "== lines of src/$name"
  gcovr --add-tracefile "$report" --txt
  echo "== branches of src/$name"
  gcovr --add-tracefile "$report" --txt --branches \
    --fail-under-line 100 --fail-under-branch 100 || {
    echo "coverage of src/$name is below 100%: the 'Missing' column lists the lines" >&2
    exit 1
  }
}

gate "" build/coverage

echo "== Windows (32-bit, under Wine): the same gate"
windows=build/coverage-windows-i686
if [ -d "$windows" ]; then find "$windows" -name '*.gcda' -delete; fi
cmake --preset coverage-windows-i686 -DPLAINWRIT_AVX512=$avx512
cmake --build --preset coverage-windows-i686
WINEDEBUG=-all ctest --preset coverage-windows-i686
gate ", Windows" "$windows" --gcov-executable i686-w64-mingw32-gcov-posix
