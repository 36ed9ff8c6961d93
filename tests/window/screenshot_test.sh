#!/usr/bin/env bash
# scripts/screenshot keeps a picture only when it shows something: a
# one-colour or near-blank picture (an empty virtual screen, an unpainted
# window) is refused, the old file stays and the exit code says so.
# Usage: screenshot_test.sh SCREENSHOT_SCRIPT
set -euo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

convert -size 64x48 gradient:red-blue "$work/old.png"
cp "$work/old.png" "$work/out.png"

# A picture of squares, one per colour given.
squares() {
  local out="$1" args=()
  shift
  for colour in "$@"; do args+=(-size 8x8 "xc:$colour"); done
  convert "${args[@]}" +append "$out"
}

# name | colours of the picture (or a gradient) | accepted?
while IFS='|' read -r name colours accepted; do
  if [ "$colours" = gradient ]; then
    convert -size 64x64 gradient:white-navy "$work/$name.png"
  else
    # shellcheck disable=SC2086
    squares "$work/$name.png" $colours
  fi
  status=0
  "$script" --save "$work/$name.png" "$work/out.png" >/dev/null 2>&1 || status=$?
  if [ "$accepted" = yes ]; then
    [ $status -eq 0 ] || fail "$name: refused (exit $status)"
    cmp -s "$work/$name.png" "$work/out.png" || fail "$name: not saved"
    cp "$work/old.png" "$work/out.png"
  else
    [ $status -ne 0 ] || fail "$name: accepted"
    cmp -s "$work/old.png" "$work/out.png" || fail "$name: the old picture was replaced"
  fi
done <<'CASES'
one-colour|black|no
seven-colours|black red lime blue white yellow cyan|no
eight-colours|black red lime blue white yellow cyan magenta|yes
gradient|gradient|yes
CASES

status=0
"$script" --save "$work/missing.png" "$work/out.png" >/dev/null 2>&1 || status=$?
[ $status -ne 0 ] || fail "a missing picture was accepted"
cmp -s "$work/old.png" "$work/out.png" || fail "a missing picture replaced the old one"

if [ $failures -eq 0 ]; then echo "screenshot: all cases passed"; fi
exit $((failures > 0))
