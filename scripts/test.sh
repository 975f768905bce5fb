#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite. Every suite runs
# even when an earlier one fails; the exit status is non-zero if any failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" || exit 1
VANTREL_CMAKE_ARGS="-DVANTREL_WERROR=ON ${VANTREL_CMAKE_ARGS:-}" "$root/scripts/build.sh" || exit 1

failed=()
failed_logs=()
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
stage() {
  local name=$1; shift
  local log="$logs/stage-$(ls "$logs" | wc -l).log"
  echo
  echo "=== $name ==="
  # A suite that hangs must fail the run rather than stall it. Its output is also
  # kept, so that what failed can be repeated at the end, where it is easy to find.
  if ! timeout --kill-after=30 1800 "$@" 2>&1 | tee "$log"; then
    failed+=("$name")
    failed_logs+=("$log")
  fi
}

# Suites that need a display or a session bus get a private Xvfb and bus.
headless=(xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session --)

stage "shell (ctest)" "${headless[@]}" ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)"
stage "page (vitest)" bash -c "cd '$root/spa' && npx vitest run"
if [ -f "$root/devservice/package.json" ]; then
  stage "stand-in service" bash -c "cd '$root/devservice' && npm test"
fi
if [ -f "$root/spa/vitest.e2e.config.ts" ]; then
  # One suite starts the real shell, which needs a bus: a private one, so nothing outlives the run.
  stage "browser end-to-end (playwright)" dbus-run-session -- bash -c "cd '$root/spa' && npx vitest run --config vitest.e2e.config.ts"
fi
if compgen -G "$root/shell/e2e/*.test.mjs" >/dev/null; then
  stage "shell end-to-end (webdriver)" "${headless[@]}" node --test --test-concurrency=1 "$root"/shell/e2e/*.test.mjs
fi

echo
if [ ${#failed[@]} -gt 0 ]; then
  for i in "${!failed[@]}"; do
    echo "--- what failed in ${failed[$i]} ---"
    grep -E -a '^\s*(×|✗|FAIL|not ok)\s|^\s*[A-Z][A-Za-z]*Error:' "${failed_logs[$i]}" | head -n 40
  done
  echo "FAILED suites: ${failed[*]}"
  exit 1
fi
echo "All suites passed."
