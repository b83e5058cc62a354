#!/bin/bash
# Builds the Debian package (`make package`, in a tree of its own under the build tree, kept
# between runs) and checks it: the files it holds and what it depends on. It leaves the package
# where the lintian check finds it.
set -euo pipefail
source_dir=$1
build_dir=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

package_dir=$build_dir/test-package
rm -f "$package_dir"/package/*.deb
# Unoptimized: the files it holds and what it depends on are what is checked here.
make -s -C "$source_dir" package PACKAGE_DIR="$package_dir" CMAKE_FLAGS=-DCMAKE_BUILD_TYPE=None >/dev/null
deb=$(ls "$package_dir"/package/*.deb)
want="./usr/bin/git-tijiao
./usr/share/bash-completion/completions/git-tijiao
./usr/share/doc/git-tijiao/README.md
./usr/share/doc/git-tijiao/changelog.gz
./usr/share/doc/git-tijiao/copyright
./usr/share/fish/vendor_completions.d/git-tijiao.fish
./usr/share/fish/vendor_conf.d/git-tijiao-git.fish
./usr/share/man/man1/git-tijiao.1.gz
./usr/share/zsh/site-functions/_git-tijiao"
listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort)
[ "$listing" = "$want" ] || fail "package holds:"$'\n'"$listing"
dpkg-deb -f "$deb" Depends | grep -q '^git, libc6' || fail "package depends on: $(dpkg-deb -f "$deb" Depends)"
echo "package as expected: $deb"
