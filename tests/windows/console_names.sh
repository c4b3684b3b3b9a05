#!/usr/bin/env bash
# Messages on a real console name a file in its exact characters; a stream
# redirected to a file gets the ANSI code page, "?" for what it cannot spell.
#
#   console_names.sh <wine loader> <plainwrit.exe> <examples folder>
#
# Wine gives a program a console of its own only when it runs on a terminal,
# so each run goes through script(1), on a pseudo-terminal; the bytes Wine's
# console writes there (with its cursor movements) are played on a small
# screen model and compared line by line. Needs script (util-linux) and perl.
set -euo pipefail

loader=$1
program=$(realpath "$2")
examples=$(realpath "$3")
# The same locale for every run: UTF-8 on the terminal, and in Wine code page
# 1252 as the ANSI one.
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# The lines a terminal shows after the bytes on standard input: text, CR, LF,
# erasing to the end of the line and moving the cursor right (what Wine's
# console writes for a blank); other control sequences change nothing seen.
screen() {
  perl -e '
    use strict; use warnings;
    binmode STDIN, ":encoding(UTF-8)"; binmode STDOUT, ":encoding(UTF-8)";
    local $/; my $tty = <STDIN> // "";
    my (@row, $col); $col = 0;
    my $show = sub { print join("", map { $_ // " " } @row), "\n"; @row = (); $col = 0; };
    while (length $tty) {
      if    ($tty =~ s/^\e\[(\d*)C//)            { $col += length $1 ? $1 : 1; }
      elsif ($tty =~ s/^\e\[K//)                 { splice @row, $col if $col < @row; }
      elsif ($tty =~ s/^\e\[[0-9;?]*[A-Za-z]//)  { }
      elsif ($tty =~ s/^\r//)                    { $col = 0; }
      elsif ($tty =~ s/^\n//)                    { $show->(); }
      else  { $tty =~ s/^(.)//s; $row[$col++] = $1; }
    }
    $show->() if @row;'
}

# on_console <redirections> -- <arguments>: runs the program on a terminal
# 400 columns wide (no line wraps), the words before "--" added to its
# command line as redirections. Sets $shown (the screen) and $status.
on_console() {
  local redirections=()
  while [ "$1" != "--" ]; do redirections+=("$1"); shift; done
  shift
  local command
  command="stty cols 400 rows 50; exec $(printf '%q ' "$loader" "$program" "$@") ${redirections[*]}"
  status=0
  SHELL=/bin/bash script -eqc "$command" /dev/null </dev/null >tty.bin || status=$?
  shown=$(screen <tty.bin)
}

expect_shown() {  # <what> <expected screen>
  if [ "$shown" != "$2" ]; then
    fail "$1: the console shows"
    printf '%s\n' "$shown" | sed 's/^/    | /' >&2
    echo "  instead of" >&2
    printf '%s\n' "$2" | sed 's/^/    | /' >&2
  fi
}

expect_status() {  # <what> <exit code>
  [ "$status" = "$2" ] || fail "$1: exit code $status instead of $2"
}

banner=$'Plainwrit HTML to text converter, by the Plainwrit developers\nPlainwrit Version 1.0'

# A missing input, its name in several scripts; standard output goes to a
# file, so the console holds the message alone.
while IFS='|' read -r what name; do
  on_console '>out.log' -- "$name" out.txt
  expect_status "$what" 3
  expect_shown "$what" "Could not open file $name"
  [ ! -e out.txt ] || fail "$what: the output was created"
done <<'EOF'
Cyrillic|тест.html
CJK|文書 出力.html
Latin-1 and beyond|café ā ő.html
Greek in a folder|κατάλογος\σελίδα.html
EOF

# Longer than a console write's piece of 256 UTF-16 units: one name.
long_name="$(printf 'ж%.0s' {1..150})\\$(printf 'ю%.0s' {1..150}).html"
on_console '>out.log' -- "$long_name" out.txt
expect_status "a name of 306 characters" 3
expect_shown "a name of 306 characters" "Could not open file $long_name"

# Beyond 16 bits: Windows' console shows the character; Wine (8.0) writes
# each half of the surrogate pair to the terminal as U+FFFD.
on_console '>out.log' -- "a😀b.html" out.txt
expect_status "emoji" 3
if [ "$shown" != "Could not open file a😀b.html" ]; then
  expect_shown "emoji" "Could not open file a��b.html"
fi

# A whole run on the console, both files named in Cyrillic.
cp "$examples/sample.html" "страница.html"
on_console -- "страница.html" "текст.txt"
expect_status "conversion" 0
expect_shown "conversion" "$banner"$'\nSuccessfully converted'
cmp -s "текст.txt" "$examples/sample.txt" || fail "conversion: the text differs from sample.txt"

# Each stream decides for itself: standard error redirected to a file gets
# the code page's "?", standard output stays on the console.
on_console '2>err.log' -- "тест.html" out.txt
expect_status "standard error redirected" 3
expect_shown "standard error redirected" "$banner"
[ "$(cat err.log)" = $'Could not open file ????.html\r' ] ||
  fail "standard error redirected: the file holds $(od -c err.log)"

if [ "$failures" -gt 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "all console checks passed"
