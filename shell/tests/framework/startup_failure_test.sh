#!/usr/bin/env bash
# A database that cannot be opened stops start-up: one line on standard
# error, exit status 101, and nothing of the page's profile is created.
set -u
binary=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/config/vantrel-offline.db"

VANTREL_CONFIG_DIR=$dir/config VANTREL_DATA_DIR=$dir/data VANTREL_SECRET_STORE_DIR=$dir/secrets \
  timeout 30 "$binary" 2>"$dir/stderr"
status=$?
stderr=$(cat "$dir/stderr")

fail() { echo "FAIL: $1"; echo "stderr: $stderr"; exit 1; }
[ "$status" -eq 101 ] || fail "exit status $status, expected 101"
[[ "$stderr" == *"error while running Vantrel: "*"vantrel-offline.db"* ]] || fail "missing the start-up error line"
[ ! -e "$dir/data/webkit" ] || fail "the web view's profile was created"
echo "PASS"
