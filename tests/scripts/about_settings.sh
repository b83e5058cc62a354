#!/bin/sh
# Configures the program with about-block values chosen at configure time, including characters
# that need escaping, and checks the exact bytes that -author prints. Only the unit that prints
# them is compiled again, unoptimized, against the build tree's library of the other units: the
# configuration and the printed bytes are what is checked here.
set -eu
source_dir=$1
build_dir=$2
work=$build_dir/test-about
cmake -S "$source_dir" -B "$work/build" -G Ninja -DTIJIAO_TESTS=OFF -DTIJIAO_STATIC=OFF \
  -DCMAKE_BUILD_TYPE=None \
  -DTIJIAO_ABOUT_SITE='https://example.net/a?b="c"' \
  -DTIJIAO_ABOUT_MESSAGING='12345' \
  -DTIJIAO_ABOUT_MAIL='dev\team@example.net' \
  -DTIJIAO_ABOUT_NOTICE='© 2026 示例团队' >/dev/null
${CXX:-c++} -std=c++20 -I "$work/build/generated" -I "$source_dir/src" \
  "$source_dir/src/entry.cc" "$source_dir/src/main.cc" "$build_dir/libtijiao_core.a" \
  -o "$work/git-tijiao"
printf '%s\n' \
  'welcome to our website https://example.net/a?b="c"' \
  '----------------------------------------' \
  '腾讯扣扣：12345' \
  '电子邮箱：dev\team@example.net' \
  '----------------------------------------' \
  '© 2026 示例团队' > "$work/want"
"$work/git-tijiao" -author -amend -S < /dev/null > "$work/got"
cmp "$work/want" "$work/got"
echo "about block as configured"
