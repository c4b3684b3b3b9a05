find site -name '*.html' -print0 |
    xargs -0 -P"$(nproc)" -n 50 sh -c '
        for f; do
            msg=$(plainwrit "$f" "${f%.html}.txt" 2>&1 >/dev/null)
            [ -z "$msg" ] || printf "%s\n" "$msg"
        done' sh >messages.log
awk '/^Warning: / {t++; next} {f++}
     END {printf "%d failed, %d truncated\n", f, t; exit (f > 0)}' \
    messages.log
