#!/usr/bin/env bash
# Checks a built executable for what only development builds may have: the
# web view's developer tools, WebDriver automation and the development
# server's origin in the page's policy and HTTP scope.
#
#   check-release-build.sh EXECUTABLE [DEVELOPMENT_ORIGIN]
set -euo pipefail
binary=$1
origin=${2:-http://localhost:5173}
found=()
# The calls that switch the tools and automation on are compiled out of a
# release build; any reference to them means a development build.
for symbol in webkit_settings_set_enable_developer_extras webkit_web_context_set_automation_allowed \
              webkit_web_inspector_show; do
  if nm -D --undefined-only "$binary" | grep -qw "$symbol"; then found+=("$symbol"); fi
done
if grep -qaF -- "$origin" "$binary"; then found+=("the development origin $origin"); fi
if [ ${#found[@]} -gt 0 ]; then
  echo "$binary is not a release build: it has ${found[*]}" >&2
  exit 1
fi
echo "$binary: release build (no developer tools, automation or development origin)"
