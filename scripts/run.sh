#!/usr/bin/env bash
# Installs what is missing, builds the release flavour of Vantrel and starts it
# on its local library. The release build has its own directory
# (build-release), so the development build the tests use is left alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$root/build-release
"$root/scripts/install-deps.sh"
VANTREL_BUILD_DIR=$build_dir \
  VANTREL_CMAKE_ARGS="-DVANTREL_BUILD_FLAVOR=Release -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=OFF ${VANTREL_CMAKE_ARGS:-}" \
  "$root/scripts/build.sh"
"$root/scripts/check-release-build.sh" "$build_dir/shell/vantrel"
if [ -f "$root/shell/packaging/install-desktop-entry.sh" ]; then
  "$root/shell/packaging/install-desktop-entry.sh" "$build_dir/shell/vantrel"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Vantrel under Xvfb (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$build_dir/shell/vantrel"
fi
exec "$build_dir/shell/vantrel"
