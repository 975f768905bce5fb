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
# A path with every character the Exec line must escape.
odd_dir="$home/50% \"quoted\" \$HOME \`tick\` back\\slash"
mkdir -p "$odd_dir"
printf '#!/bin/sh\n' > "$odd_dir/vantrel"
chmod +x "$odd_dir/vantrel"
"$script" "$odd_dir/vantrel"
expected_exec='Exec="'"$home"'/50%% \\"quoted\\" \\$HOME \\`tick\\` back\\\\slash/vantrel" %u'
grep -qxF "$expected_exec" "$entry" || fail "escaped Exec line: $(grep Exec "$entry")"
if command -v desktop-file-validate >/dev/null 2>&1; then desktop-file-validate "$entry" || fail "invalid entry"; fi

# GLib, reading the entry as a desktop does, starts exactly this program with
# the link. (GLib looks for the program before it expands %%, so the path
# here has no percent sign.)
if command -v gio >/dev/null 2>&1; then
  quoted_dir="$home/\"quoted\" \$HOME \`tick\` back\\slash"
  mkdir -p "$quoted_dir"
  printf '#!/bin/sh\nprintf "%%s\\n" "$0" "$@" > "%s/launched"\n' "$home" > "$quoted_dir/vantrel"
  chmod +x "$quoted_dir/vantrel"
  "$script" "$quoted_dir/vantrel"
  gio launch "$entry" 'vantrel://auth?code=1' || fail "gio could not launch the entry"
  for _ in $(seq 50); do [ -s "$home/launched" ] && break; sleep 0.1; done
  [ "$(cat "$home/launched" 2>/dev/null)" = "$(printf '%s\n%s' "$quoted_dir/vantrel" 'vantrel://auth?code=1')" ] \
    || fail "launched: $(cat "$home/launched" 2>/dev/null)"
fi
echo "install-desktop-entry: ok"
