#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vantrel on its local library.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
if [ -f "$root/shell/packaging/install-desktop-entry.sh" ]; then
  "$root/shell/packaging/install-desktop-entry.sh" "$root/build/shell/vantrel"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Vantrel under Xvfb (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$root/build/shell/vantrel"
fi
exec "$root/build/shell/vantrel"
