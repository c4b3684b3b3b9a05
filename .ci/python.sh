#!/usr/bin/env bash
# The Python package as its users get it, built offline with Debian's Python
# and its packages alone (--no-isolation, no index): python3 -m build makes
# an sdist and, from it, a wheel; the wheel goes into a fresh venv, where
# the tests in tests/python run against the release build's C library and
# program; then `pip install .` from the tree and `pip install` of the sdist,
# each into a fresh venv, give `import plainwrit` converting the bundled page.
# Needs the release build. Any failure fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== the Python package: sdist and wheel, pip install from each and from the tree, pytest"
# Debian's interpreter, whose packages build it, whatever python3 is first on PATH.
python=/usr/bin/python3
scratch=$PWD/build/python-check
rm -rf "$scratch" && mkdir -p "$scratch"
export PLAINWRIT_WARNINGS_AS_ERRORS=1 PYTHONDONTWRITEBYTECODE=1
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_ROOT_USER_ACTION=ignore
if ! "$python" -m build --no-isolation --outdir "$scratch/dist" . >"$scratch/build.log" 2>&1; then
  cat "$scratch/build.log" >&2
  exit 1
fi
sdists=("$scratch"/dist/plainwrit-*.tar.gz)
wheels=("$scratch"/dist/plainwrit-*.whl)
if [ ! -f "${sdists[0]}" ] || [ ! -f "${wheels[0]}" ]; then
  echo "no sdist or no wheel was made" >&2
  exit 1
fi
# The module's C++ source stays out of the wheel; the types go in.
listing=$("$python" -c 'import sys, zipfile; print(*zipfile.ZipFile(sys.argv[1]).namelist(), sep="\n")' \
  "${wheels[0]}")
if ! grep -qx 'plainwrit/py.typed' <<<"$listing" || ! grep -qx 'plainwrit/_plainwrit.pyi' <<<"$listing" ||
  grep -q '\.cpp$' <<<"$listing"; then
  echo "the wheel holds: $listing" >&2
  exit 1
fi

# A fresh venv that sees Debian's setuptools, wheel and pytest.
fresh_venv() {
  "$python" -m venv --system-site-packages "$scratch/$1"
  echo "$scratch/$1/bin"
}

bin=$(fresh_venv from-wheel)
"$bin/pip" install -q "${wheels[0]}"
PLAINWRIT_LIBRARY=$PWD/build/release/libplainwrit.so.1 PLAINWRIT_PROGRAM=$PWD/build/release/plainwrit \
  "$bin/python" -m pytest -p no:cacheprovider -q tests/python

examples=$PWD/examples
for source in tree sdist; do
  bin=$(fresh_venv "from-$source")
  if [ "$source" = tree ]; then
    "$bin/pip" install -q --no-build-isolation .
  else
    "$bin/pip" install -q --no-build-isolation "${sdists[0]}"
  fi
  (cd "$scratch" && "$bin/python" - "$examples") <<'PY'
import pathlib, sys
import plainwrit
examples = pathlib.Path(sys.argv[1])
assert plainwrit.convert_stored((examples / "sample.html").read_bytes()) == \
    (examples / "sample.txt").read_bytes()
print(f"plainwrit {plainwrit.__version__} from {plainwrit.__file__}")
PY
done
