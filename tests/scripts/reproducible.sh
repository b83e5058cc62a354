#!/bin/bash
# The same source makes the same package, byte for byte: built twice in two directories, the
# second in a later second, the two .deb files are identical, their times the commit's own; built
# with SOURCE_DATE_EPOCH set to another date, it holds the same files and control, and differs only
# in its times, which are then that date.
set -euo pipefail
source_dir=$1
build_dir=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$build_dir/test-reproducible
rm -rf "$work" && mkdir -p "$work"
unset SOURCE_DATE_EPOCH
export TZ=UTC
# Unoptimized, as the package check builds it: what is compared is the packaging.
package() {
  make -s -C "$source_dir" package PACKAGE_DIR="$work/$1" CMAKE_FLAGS=-DCMAKE_BUILD_TYPE=None \
    >/dev/null
  ls "$work/$1"/package/*.deb
}
# The times a package holds: its ar members', then every entry's of its two archives.
times() {
  local dir
  dir=$(mktemp -d "$work/unpack.XXXXXX")
  (cd "$dir" && ar x "$1")
  ar tv "$1" | awk '{print $4, $5, $6, $7}'
  for member in control data; do
    tar -tvzf "$dir/$member.tar.gz" --full-time | awk '{print $4, $5}'
  done
}
unpack() {
  mkdir -p "$2/control" "$2/data"
  (cd "$2" && ar x "$1" && tar -xzf control.tar.gz -C control && tar -xzf data.tar.gz -C data)
}

first=$(package one)
started=$(date +%s)
while [ "$(date +%s)" = "$started" ]; do sleep 0.1; done  # the second build in a later second
second=$(package two)
cmp "$first" "$second" || fail "two builds of one commit differ"

commit=$(git -C "$source_dir" log -1 --format=%ct)
want_ar=$(date -d "@$commit" '+%b %-d %H:%M %Y')
want_tar=$(date -d "@$commit" '+%Y-%m-%d %H:%M:%S')
bad=$(times "$first" | grep -v -x -e "$want_ar" -e "$want_tar" || true)
[ -z "$bad" ] || fail "times other than the commit's ($want_tar):"$'\n'"$bad"

other_date=1000000000
other=$(SOURCE_DATE_EPOCH=$other_date package two)
unpack "$first" "$work/first"
unpack "$other" "$work/other"
diff -r "$work/first/data" "$work/other/data" >/dev/null || fail "the files differ with another date"
diff -r "$work/first/control" "$work/other/control" >/dev/null || fail "the control differs"
want_ar=$(date -d "@$other_date" '+%b %-d %H:%M %Y')
want_tar=$(date -d "@$other_date" '+%Y-%m-%d %H:%M:%S')
bad=$(times "$other" | grep -v -x -e "$want_ar" -e "$want_tar" || true)
[ -z "$bad" ] || fail "times other than SOURCE_DATE_EPOCH's ($want_tar):"$'\n'"$bad"
echo "the same package twice, and with another date only other times: $first"
