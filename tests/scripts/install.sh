#!/bin/bash
# Installs into a staging directory and checks what lands there: the program, the manual page
# (rendered without warnings), the bash completion (for git-tijiao and for "git tijiao"), the
# package's file list, and that uninstalling takes all of it away again.
set -euo pipefail
source_dir=$1
build_dir=$2
stage=$(mktemp -d /tmp/tijiao-install-XXXXXX)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build_dir" --prefix /usr >/dev/null
want="usr/bin/git-tijiao
usr/share/bash-completion/completions/git-tijiao
usr/share/doc/git-tijiao/README.md
usr/share/doc/git-tijiao/copyright
usr/share/man/man1/git-tijiao.1"
got=$(cd "$stage" && find . -type f | sed 's|^\./||' | sort)
[ "$got" = "$want" ] || fail "installed files:"$'\n'"$got"
about=$("$stage/usr/bin/git-tijiao" -author </dev/null) || fail "installed program does not run"
[[ $about == "welcome to our website "* ]] || fail "installed program printed: $about"

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
  "$stage/usr/share/man/man1/git-tijiao.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man page warnings: $warnings"
page=$(LC_ALL=C.UTF-8 man -l "$stage/usr/share/man/man1/git-tijiao.1" 2>/dev/null)
[[ $page == *"EXIT STATUS"* ]] || fail "man page does not render"

complete_line() {  # the words of a command line, the last one being completed
  bash -c '
    [ -f /usr/share/bash-completion/completions/git ] && source /usr/share/bash-completion/completions/git
    source "$0"
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    if [ "$1" = git ]; then __git_wrap__git_main; else _git_tijiao; fi
    printf "%s\n" "${COMPREPLY[@]}"' \
    "$stage/usr/share/bash-completion/completions/git-tijiao" "$@"
}
[ "$(complete_line git-tijiao -am)" = "-amend" ] || fail "git-tijiao -am: $(complete_line git-tijiao -am)"
[ "$(complete_line git-tijiao -S --au)" = "--author" ] || fail "git-tijiao -S --au"
[ -z "$(complete_line git-tijiao x -am)" ] || fail "completed after the options ended"
if [ -f /usr/share/bash-completion/completions/git ]; then
  got=$(complete_line git tijiao -am | tr -d ' ')
  [ "$got" = "-amend" ] || fail "git tijiao -am: $got"
fi

make -s -C "$source_dir" uninstall DESTDIR="$stage" PREFIX=/usr >/dev/null
left=$(cd "$stage" && find . -type f)
[ -z "$left" ] || fail "left after uninstall: $left"

(cd "$build_dir" && cpack -B "$stage/package" >/dev/null)
listing=$(dpkg-deb -c "$stage"/package/*.deb | awk '{print $6}' | grep -v '/$' | sort)
[ "$listing" = "$(sed 's|^|./|' <<<"$want")" ] || fail "package holds:"$'\n'"$listing"
dpkg-deb -f "$stage"/package/*.deb Depends | grep -qx git || fail "package does not depend on git"
echo "install, uninstall, manual page, completion and package as expected"
