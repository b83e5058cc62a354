#!/bin/bash
# lintian's verdict on the package the package check made: nothing to say. Exits 77 (skipped)
# where lintian is not installed.
set -euo pipefail
build_dir=$1
if ! command -v lintian >/dev/null; then
  echo "skipped lintian: lintian is not installed"
  exit 77
fi
deb=$(ls "$build_dir"/test-package/package/*.deb)
verdict=$(lintian "$deb" 2>&1 | grep -v '^running with root privileges' || true)
[ -z "$verdict" ] || { echo "FAIL: lintian:"$'\n'"$verdict" >&2; exit 1; }
echo "lintian has nothing to say of $deb"
