#!/usr/bin/env bash
# scripts/setup --dry-run, given a package no machine has, must plan to
# install it (after apt-get update), change nothing and exit 0.
set -u
setup=$1
missing=selvane-test-package-that-does-not-exist
out=$(SELVANE_SETUP_EXTRA="$missing" bash "$setup" --dry-run 2>&1)
status=$?
fail() { echo "FAIL: $1"; echo "--- output:"; echo "$out"; exit 1; }
[ $status -eq 0 ] || fail "exit status $status"
grep -q "would install.*\b$missing\b" <<<"$out" || fail "the missing package is not planned"
grep -q "would run: .*apt-get update" <<<"$out" || fail "no apt-get update planned"
grep -q "would run: .*apt-get install.*$missing" <<<"$out" || fail "no install command for it"
# Installed packages are not asked for again.
if dpkg-query -W -f='${Status}\n' cmake 2>/dev/null | grep -q 'installed$'; then
  grep -q "would install.*\bcmake\b" <<<"$out" && fail "an installed package is planned again"
fi
# Anything else than --dry-run is refused before doing anything.
bash "$setup" --no-such-option >/dev/null 2>&1 && fail "an unknown option was accepted"
echo "setup dry run plans: $(grep 'would install' <<<"$out")"
exit 0
