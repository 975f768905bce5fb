#!/usr/bin/env bash
# Registers Vantrel for the current user as the handler of "vantrel:" links:
# a desktop entry under the XDG data directory and the default for
# x-scheme-handler/vantrel in the user's mimeapps.list. Running it again with
# the same executable changes nothing.
#
#   install-desktop-entry.sh EXECUTABLE
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 EXECUTABLE" >&2
  exit 64
fi
executable=$(readlink -f -- "$1")
if [ ! -x "$executable" ]; then
  echo "not an executable: $1" >&2
  exit 66
fi
case $executable in
  *[[:cntrl:]]*) echo "the executable's path holds a control character: $1" >&2; exit 65 ;;
esac

entry_name=app.vantrel.desktop.desktop
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
config_home=${XDG_CONFIG_HOME:-$HOME/.config}
applications="$data_home/applications"
mkdir -p "$applications" "$config_home"

# Exec quoting of the Desktop Entry Specification: the path in double
# quotes, where ", `, $ and \ take a backslash; then the string escape of the
# key file doubles every backslash (so a literal \ is written as four), and
# % is doubled so no part of the path reads as a field code.
quoted_executable=$(printf '%s' "$executable" |
  sed -e 's/\\/\\\\\\\\/g' -e 's/["`$]/\\\\&/g' -e 's/%/%%/g')

entry=$(cat <<ENTRY
[Desktop Entry]
Type=Application
Name=Vantrel
Comment=Vantrel offline desktop client
Exec="$quoted_executable" %u
Terminal=false
Categories=Utility;TextEditor;
MimeType=x-scheme-handler/vantrel;
StartupNotify=true
ENTRY
)

target="$applications/$entry_name"
if [ ! -f "$target" ] || [ "$(cat "$target")" != "$entry" ]; then
  temporary=$(mktemp "$applications/.$entry_name.XXXXXX")
  printf '%s\n' "$entry" > "$temporary"
  chmod 0644 "$temporary"
  mv -f "$temporary" "$target"
  if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$applications" >/dev/null 2>&1 || true
  fi
fi

# The default handler: first in [Default Applications] in place of any
# earlier line for the scheme, or in a new section at the end.
mimeapps="$config_home/mimeapps.list"
association="x-scheme-handler/vantrel=$entry_name"
if ! grep -qxF "$association" "$mimeapps" 2>/dev/null; then
  temporary=$(mktemp "$config_home/.mimeapps.list.XXXXXX")
  if [ -f "$mimeapps" ]; then
    awk -v line="$association" '
      /^\[/ { in_defaults = ($0 == "[Default Applications]") }
      in_defaults && /^x-scheme-handler\/vantrel=/ { next }
      { print }
      in_defaults && /^\[/ && !done { print line; done = 1 }
      END { if (!done) { print ""; print "[Default Applications]"; print line } }' "$mimeapps" > "$temporary"
  else
    printf '[Default Applications]\n%s\n' "$association" > "$temporary"
  fi
  chmod 0644 "$temporary"
  mv -f "$temporary" "$mimeapps"
fi
