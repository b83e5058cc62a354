#!/bin/sh
# Configures and builds the program with about-block values chosen at configure time, including
# characters that need escaping, and checks the exact bytes that -author prints. The tree is the
# build tree's own, kept between runs, and built unoptimized: only the printed bytes matter here.
set -eu
source_dir=$1
work=$2/test-about
cmake -S "$source_dir" -B "$work/build" -G Ninja -DTIJIAO_TESTS=OFF -DTIJIAO_STATIC=OFF \
  -DCMAKE_BUILD_TYPE=None \
  -DTIJIAO_ABOUT_SITE='https://example.net/a?b="c"' \
  -DTIJIAO_ABOUT_MESSAGING='12345' \
  -DTIJIAO_ABOUT_MAIL='dev\team@example.net' \
  -DTIJIAO_ABOUT_NOTICE='© 2026 示例团队' >/dev/null
cmake --build "$work/build" --target git-tijiao >/dev/null
printf '%s\n' \
  'welcome to our website https://example.net/a?b="c"' \
  '----------------------------------------' \
  '腾讯扣扣：12345' \
  '电子邮箱：dev\team@example.net' \
  '----------------------------------------' \
  '© 2026 示例团队' > "$work/want"
"$work/build/git-tijiao" -author -amend -S < /dev/null > "$work/got"
cmp "$work/want" "$work/got"
echo "about block as configured"
