#!/usr/bin/env bash
# The recipes for converting many files, examples/batch/, run as a user runs
# them, on folders with failures planted among good pages, and found word for
# word in the documents that give them.
#
#   batch_recipes_test.sh posix <plainwrit>      folder.sh under sh and bash, tree.sh under bash
#   batch_recipes_test.sh cmd <plainwrit.exe>    folder.bat and the prompt line, under Wine's
#                                                32-bit cmd (WINEPREFIX set, its server running)
#   batch_recipes_test.sh docs <source tree>     README.md, the Windows README, the manual page;
#                                                folder.ps1 checked as text
#
# PowerShell is not available here, so folder.ps1 is not run: it is checked
# for what can be seen without it (balanced brackets and quotes, every
# variable set before it is read). Any failure fails the test.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
recipes=$here/../examples/batch
sample=$here/../examples/sample.html
limit=3145728

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# same_lines <what> <expected> <got>: the same lines, in any order.
same_lines() {
  diff -u <(sort <<<"$2") <(sort <<<"$3") >&2 || fail "$1"
}

# plant <folder>: good pages, one longer than the read limit, and a failure
# of each kind a folder can hold. Prints the messages the program gives for
# them, and leaves the good pages' names in $good.
plant() {
  local folder=$1
  mkdir -p "$folder"
  good=(a.html "b c.html" -dash.html)
  for page in "${good[@]}"; do cp "$sample" "$folder/$page"; done
  head -c $((limit + 100)) /dev/zero | tr '\0' x >"$folder/big.html"
  mkdir "$folder/dir.html"                                   # an input that is a folder
  cp "$sample" "$folder/out.html" && mkdir "$folder/out.txt" # an output that cannot be created
  cp "$sample" "$folder/same.html" && ln -s same.html "$folder/same.txt"
}
planted_messages() {
  local at=$1
  printf '%s\n' "Warning: only the first $limit bytes of ${at}big.html were converted" \
    "Could not open file ${at}dir.html" "Could not open file ${at}out.txt" \
    "Could not open file ${at}same.txt: it is the input file"
}

check_outputs() {
  local folder=$1 page
  for page in "${good[@]}"; do
    cmp "$folder/${page%.html}.txt" "$here/../examples/sample.txt" || fail "$folder/$page not converted"
  done
  [ "$(wc -c <"$folder/big.txt")" -eq "$limit" ] || fail "big.html not converted up to the limit"
  cmp "$folder/same.html" "$sample" || fail "same.html was touched"
}

posix() {
  local program=$1 shell status
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  mkdir "$scratch/bin" && ln -s "$(cd "$(dirname "$program")" && pwd)/$(basename "$program")" "$scratch/bin/plainwrit"
  export PATH=$scratch/bin:$PATH
  for shell in sh bash; do
    # folder.sh: one folder, in order.
    plant "$scratch/$shell-folder"
    (cd "$scratch/$shell-folder" && "$shell" "$recipes/folder.sh" >../out 2>../err) ||
      fail "folder.sh under $shell ended with $?"
    [ "$(cat "$scratch/out")" = "3 failed, 1 truncated" ] || fail "folder.sh said: $(cat "$scratch/out" "$scratch/err")"
    same_lines "folder.sh's messages under $shell" "$(planted_messages "")" "$(cat "$scratch/err")"
    check_outputs "$scratch/$shell-folder"
  done
  # tree.sh: a tree, many files per process, several processes at once.
  shell=bash
  plant "$scratch/$shell-tree/site/deep/er"
  mkdir -p "$scratch/$shell-tree/site/many"
  for n in $(seq 1 120); do cp "$sample" "$scratch/$shell-tree/site/many/page $n.html"; done
  status=0
  (cd "$scratch/$shell-tree" && "$shell" "$recipes/tree.sh" >../out 2>../err) || status=$?
  [ "$status" -eq 1 ] || fail "tree.sh under $shell ended with $status, not 1"
  [ "$(cat "$scratch/out")" = "3 failed, 1 truncated" ] || fail "tree.sh said: $(cat "$scratch/out")"
  [ ! -s "$scratch/err" ] || fail "tree.sh wrote to standard error: $(cat "$scratch/err")"
  same_lines "tree.sh's messages.log under $shell" "$(planted_messages site/deep/er/)" \
    "$(cat "$scratch/$shell-tree/messages.log")"
  check_outputs "$scratch/$shell-tree/site/deep/er"
  for n in $(seq 1 120); do
    cmp -s "$scratch/$shell-tree/site/many/page $n.txt" "$here/../examples/sample.txt" ||
      fail "tree.sh did not convert page $n.html"
  done
  # Without failures it says so and succeeds.
  mkdir -p "$scratch/$shell-clean/site"
  cp "$sample" "$scratch/$shell-clean/site/only.html"
  (cd "$scratch/$shell-clean" && "$shell" "$recipes/tree.sh" >../out) || fail "tree.sh failed on a clean tree"
  [ "$(cat "$scratch/out")" = "0 failed, 0 truncated" ] || fail "tree.sh said: $(cat "$scratch/out")"
  echo "folder.sh under sh and bash, tree.sh under bash: ok"
}

cmd() {
  local program=$1 wine=${WINE:-/usr/lib/wine/wine} status out
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  mkdir "$scratch/bin" && cp "$program" "$scratch/bin/plainwrit.exe"
  # Found through PATH, as the README tells Windows users to arrange.
  export WINEPATH
  WINEPATH=$(winepath_of "$scratch/bin")
  # cmd's for loop takes files only, and Wine shows a link as the file it
  # names: no folder or link among the inputs here.
  mkdir "$scratch/folder" && cd "$scratch/folder"
  good=(a.html "b c.html")
  for page in "${good[@]}"; do cp "$sample" "$page"; done
  head -c $((limit + 100)) /dev/zero | tr '\0' x >big.html
  cp "$sample" x.html && mkdir x.txt
  cp "$sample" y.html && mkdir y.txt
  sed 's/$/\r/' "$recipes/folder.bat" >folder.bat
  if out=$("$wine" cmd /c folder.bat 2>&1 | tr -d '\r'); then status=0; else status=$?; fi
  [ "$status" -eq 1 ] || fail "folder.bat ended with $status, not 1"
  [ "$(tail -n 1 <<<"$out")" = "2 failed, 1 truncated" ] || fail "folder.bat said: $out"
  same_lines "folder.bat's messages" "$(printf '%s\n' "Could not open file x.txt" "Could not open file y.txt" \
    "Warning: only the first $limit bytes of big.html were converted")" "$(head -n -1 <<<"$out")"
  for page in "${good[@]}"; do
    cmp "${page%.html}.txt" "$here/../examples/sample.txt" || fail "folder.bat did not convert $page"
  done
  [ "$(wc -c <big.txt)" -eq "$limit" ] || fail "folder.bat: big.html not converted up to the limit"

  # The line typed at the prompt, where % is not doubled.
  rm -f ./*.txt 2>/dev/null || true
  out=$( (cat "$recipes/prompt.txt"; echo exit) | sed 's/$/\r/' | "$wine" cmd 2>&1 | tr -d '\r')
  grep -q 'Plainwrit Version' <<<"$out" && fail "the prompt line shows the banner: $out"
  grep -qx '.*Could not open file x.txt' <<<"$out" || fail "the prompt line hides the failure: $out"
  for page in "${good[@]}"; do
    cmp "${page%.html}.txt" "$here/../examples/sample.txt" || fail "the prompt line did not convert $page"
  done
  echo "folder.bat and the prompt line under Wine's cmd: ok"
}

# The Windows form of a folder, as Wine names it.
winepath_of() {
  echo "Z:${1//\//\\}"
}

# contains <document> <recipe>: the recipe's lines follow one another in the
# document, each with the same margin in front (empty lines stay empty).
contains() {
  awk -v recipe="$2" '
    BEGIN { while ((getline line < recipe) > 0) { sub(/\r$/, "", line); r[++n] = line } }
    { sub(/\r$/, ""); d[++m] = $0 }
    END {
      for (i = 1; i + n - 1 <= m && !found; i++) {
        k = index(d[i], r[1])
        if (k == 0 || substr(d[i], k) != r[1]) continue
        margin = substr(d[i], 1, k - 1)
        if (margin ~ /[^ ]/) continue
        ok = 1
        for (j = 2; j <= n && ok; j++) {
          got = d[i + j - 1]
          if (r[j] == "") { if (got ~ /[^ ]/) ok = 0 }
          else if (got != margin r[j]) ok = 0
        }
        found = ok
      }
      exit found ? 0 : 1
    }' "$1" || fail "$(basename "$1") does not give $(basename "$2") as it is"
}

powershell_text() {
  local script=$1 text used assigned name
  text=$(cat "$script")
  LC_ALL=C grep -q '[^ -~]' "$script" && fail "folder.ps1 has a byte other than printable ASCII"
  [ "$(tr -cd '{' <<<"$text" | wc -c)" -eq "$(tr -cd '}' <<<"$text" | wc -c)" ] || fail "folder.ps1: braces"
  [ "$(tr -cd '(' <<<"$text" | wc -c)" -eq "$(tr -cd ')' <<<"$text" | wc -c)" ] || fail "folder.ps1: parentheses"
  [ "$(tr -cd '[' <<<"$text" | wc -c)" -eq "$(tr -cd ']' <<<"$text" | wc -c)" ] || fail "folder.ps1: brackets"
  [ $(($(tr -cd '"' <<<"$text" | wc -c) % 2)) -eq 0 ] || fail "folder.ps1: double quotes"
  [ $(($(tr -cd "'" <<<"$text" | wc -c) % 2)) -eq 0 ] || fail "folder.ps1: single quotes"
  # Each variable read is one PowerShell sets itself or one the script set
  # before (by = or as a foreach variable).
  while read -r name; do
    case $name in _ | LASTEXITCODE | null | true | false) continue ;; esac
    assigned=$(grep -n -E "(^|[^\$])\\\$$name( =|\+\+| in )|foreach \(\\\$$name in" "$script" | head -n 1 | cut -d: -f1)
    used=$(grep -n -E "\\\$$name\b" "$script" | head -n 1 | cut -d: -f1)
    if [ -z "$assigned" ] || [ "$assigned" -gt "$used" ]; then fail "folder.ps1 reads \$$name before setting it"; fi
  done < <(grep -o -E '\$[A-Za-z_][A-Za-z0-9_]*' "$script" | cut -c2- | sort -u)
}

docs() {
  local tree=$1 recipe
  manual=$(mktemp)
  trap 'rm -f "$manual"' EXIT
  groff -man -Tascii -P-c -P-b -P-u -P-o "$tree/doc/plainwrit.1" >"$manual" 2>/dev/null
  for recipe in folder.sh tree.sh prompt.txt folder.bat folder.ps1; do
    contains "$tree/README.md" "$recipes/$recipe"
    contains "$manual" "$recipes/$recipe"
  done
  for recipe in prompt.txt folder.bat folder.ps1; do
    contains "$tree/packaging/windows-readme.txt" "$recipes/$recipe"
  done
  powershell_text "$recipes/folder.ps1"
  echo "the recipes in README.md, the Windows README and the manual page; folder.ps1 as text: ok"
}

case ${1:-} in
  posix) posix "$2" ;;
  cmd) cmd "$2" ;;
  docs) docs "$2" ;;
  *) fail "usage: $0 posix <plainwrit> | cmd <plainwrit.exe> | docs <source tree>" ;;
esac
