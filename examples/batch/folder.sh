failed=0 truncated=0
for f in *.html; do
    if ! msg=$(plainwrit "$f" "${f%.html}.txt" 2>&1 >/dev/null); then
        failed=$((failed + 1))
    elif [ -n "$msg" ]; then
        truncated=$((truncated + 1))
    fi
    [ -z "$msg" ] || printf '%s\n' "$msg" >&2
done
echo "$failed failed, $truncated truncated"
