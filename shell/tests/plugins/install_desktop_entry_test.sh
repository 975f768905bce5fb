#!/usr/bin/env bash
# The desktop entry installer: the entry and the scheme default land in the
# XDG directories, an existing mimeapps.list keeps its other lines, and a
# second run changes nothing.
set -euo pipefail
script=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config
mkdir -p "$home/bin with space" "$XDG_CONFIG_HOME"
program="$home/bin with space/vantrel"
printf '#!/bin/sh\n' > "$program"
chmod +x "$program"
printf '[Default Applications]\ntext/markdown=editor.desktop\nx-scheme-handler/vantrel=old.desktop\n\n[Added Associations]\ntext/plain=editor.desktop\n' \
  > "$XDG_CONFIG_HOME/mimeapps.list"

fail() { echo "FAIL: $*" >&2; exit 1; }

"$script" "$program"
entry="$XDG_DATA_HOME/applications/app.vantrel.desktop.desktop"
[ -f "$entry" ] || fail "no desktop entry"
grep -qxF "Exec=\"$program\" %u" "$entry" || fail "Exec line: $(grep Exec "$entry")"
grep -qxF 'MimeType=x-scheme-handler/vantrel;' "$entry" || fail "no scheme handler"
if command -v desktop-file-validate >/dev/null 2>&1; then desktop-file-validate "$entry" || fail "invalid entry"; fi

expected='[Default Applications]
x-scheme-handler/vantrel=app.vantrel.desktop.desktop
text/markdown=editor.desktop

[Added Associations]
text/plain=editor.desktop'
[ "$(cat "$XDG_CONFIG_HOME/mimeapps.list")" = "$expected" ] || fail "mimeapps.list: $(cat "$XDG_CONFIG_HOME/mimeapps.list")"

before=$(stat -c '%Y %i' "$entry" "$XDG_CONFIG_HOME/mimeapps.list")
sleep 1
"$script" "$program"
after=$(stat -c '%Y %i' "$entry" "$XDG_CONFIG_HOME/mimeapps.list")
[ "$before" = "$after" ] || fail "second run rewrote files"

rm "$XDG_CONFIG_HOME/mimeapps.list"
"$script" "$program"
[ "$(cat "$XDG_CONFIG_HOME/mimeapps.list")" = "$(printf '[Default Applications]\nx-scheme-handler/vantrel=app.vantrel.desktop.desktop')" ] \
  || fail "fresh mimeapps.list"
echo "install-desktop-entry: ok"
