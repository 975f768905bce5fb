#!/usr/bin/env bash
# Builds the page, then the shell that embeds it. The executable ends up at
# build/shell/vantrel.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${VANTREL_BUILD_DIR:-$root/build}

(cd "$root/spa" && npx vite build --logLevel warn)
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VANTREL_CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
