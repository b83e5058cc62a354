#!/bin/bash
# Installs into a staging directory from the tests' own build and checks what lands there: the
# program, the manual page (rendered without warnings), the bash, zsh and fish completions (for
# git-tijiao and for "git tijiao"; a shell that is not installed is skipped, and said so), and that
# uninstalling takes all of it away again.
set -euo pipefail
source_dir=$1
build_dir=$2
stage=$(mktemp -d "$build_dir/test-tmp/install-XXXXXX")
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "skipped $1: $2"; }

# make install builds only what it installs; here it finds that built already, and the tree is
# left configured as it is (CONFIGURE is a no-op), as ctest runs from it.
builds=$(make -n -C "$source_dir" install BUILD_DIR=x | grep -- 'cmake --build')
[[ $builds == *"--target git-tijiao compressed_docs" ]] || fail "make install builds: $builds"
root=$stage/root
make -s -C "$source_dir" install CONFIGURE=: BUILD_DIR="$build_dir" DESTDIR="$root" PREFIX=/usr >/dev/null
want="usr/bin/git-tijiao
usr/share/bash-completion/completions/git-tijiao
usr/share/doc/git-tijiao/README.md
usr/share/doc/git-tijiao/changelog.gz
usr/share/doc/git-tijiao/copyright
usr/share/fish/vendor_completions.d/git-tijiao.fish
usr/share/fish/vendor_conf.d/git-tijiao-git.fish
usr/share/man/man1/git-tijiao.1.gz
usr/share/zsh/site-functions/_git-tijiao"
got=$(cd "$root" && find . -type f | sed 's|^\./||' | grep -v created-directories | sort)
[ "$got" = "$want" ] || fail "installed files:"$'\n'"$got"
about=$("$root/usr/bin/git-tijiao" -author </dev/null) || fail "installed program does not run"
[[ $about == "welcome to our website "* ]] || fail "installed program printed: $about"

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
  "$root/usr/share/man/man1/git-tijiao.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man page warnings: $warnings"
page=$(LC_ALL=C.UTF-8 man -l "$root/usr/share/man/man1/git-tijiao.1.gz" 2>/dev/null)
[[ $page == *"EXIT STATUS"* ]] || fail "man page does not render"

complete_line() {  # the words of a command line, the last one being completed
  bash -c '
    [ -f /usr/share/bash-completion/completions/git ] && source /usr/share/bash-completion/completions/git
    source "$0"
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    if [ "$1" = git ]; then __git_wrap__git_main; else _git_tijiao; fi
    printf "%s\n" "${COMPREPLY[@]}"' \
    "$root/usr/share/bash-completion/completions/git-tijiao" "$@"
}
[ "$(complete_line git-tijiao -am)" = "-amend" ] || fail "git-tijiao -am: $(complete_line git-tijiao -am)"
[ "$(complete_line git-tijiao -S --au)" = "--author" ] || fail "git-tijiao -S --au"
[ -z "$(complete_line git-tijiao x -am)" ] || fail "completed after the options ended"
if [ -f /usr/share/bash-completion/completions/git ]; then
  got=$(complete_line git tijiao -am | tr -d ' ')
  [ "$got" = "-amend" ] || fail "git tijiao -am: $got"
else
  skip "bash completion of git tijiao" "git's bash completion is not installed (bash-completion)"
fi

# zsh completes at an interactive prompt only: a real one, in tmux, as a person would see it.
if command -v zsh >/dev/null && command -v tmux >/dev/null; then
  # The tmux socket lies in it, and a socket's path has room for 107 bytes.
  zdot=$stage/z
  if [ ${#zdot} -gt 90 ]; then
    zdot=$(mktemp -d /tmp/tijiao-zsh-XXXXXX)
    trap 'rm -rf "$stage" "$zdot"' EXIT
  fi
  mkdir -p "$zdot"
  printf 'fpath=(%s $fpath)\nautoload -U compinit && compinit -u -D\nPS1="%%%% "\n' \
    "$root/usr/share/zsh/site-functions" >"$zdot/.zshrc"
  # A private tmux server. tmux 3.3a's server now and then exits as an interactive shell starts in
  # a new session, so a session that never shows its prompt is started again.
  t() { tmux -u -S "$zdot/socket" "$@"; }
  zsh_shows() {  # what zsh lists for the line $1 and a Tab
    local attempt _ shown=""
    for attempt in 1 2 3; do
      t new-session -d -s main -x 120 -y 20 \
        "env -i HOME=$zdot ZDOTDIR=$zdot TERM=xterm LANG=C.UTF-8 PATH=$root/usr/bin:/usr/bin:/bin zsh -i"
      for _ in $(seq 50); do
        t capture-pane -p -t main 2>/dev/null | grep -q '^%' && break
        sleep 0.1
      done
      t capture-pane -p -t main 2>/dev/null | grep -q '^%' && break
      t kill-server 2>/dev/null || true
    done
    t send-keys -t main "$1" Tab
    for _ in $(seq 50); do
      shown=$(t capture-pane -p -t main)
      [[ $shown == *"-author"* ]] && break
      sleep 0.1
    done
    t kill-server 2>/dev/null || true
    printf '%s\n' "$shown"
  }
  for line in "git-tijiao -" "git tijiao -"; do
    shown=$(zsh_shows "$line")
    for opt in -S -amend -author -help; do
      grep -q -- "^$opt " <<<"$shown" || fail "zsh, $line<TAB> shows no $opt:"$'\n'"$shown"
    done
  done
else
  skip "zsh completion" "zsh or tmux is not installed"
fi
if command -v fish >/dev/null; then
  fish_complete() {
    # fish keeps its own files under HOME: a home of its own, outside the installed tree.
    PATH=$root/usr/bin:$PATH HOME=$stage/fish-home XDG_DATA_DIRS=$root/usr/share fish -c "complete -C '$1'" | cut -f1 | sort | tr '\n' ' '
  }
  [ "$(fish_complete 'git-tijiao -')" = "-S -amend -author -help " ] ||
    fail "fish, git-tijiao -: $(fish_complete 'git-tijiao -')"
  [ "$(fish_complete 'git tijiao -aut')" = "-author " ] ||
    fail "fish, git tijiao -aut: $(fish_complete 'git tijiao -aut')"
  [ -z "$(fish_complete 'git-tijiao x -')" ] || fail "fish completed after the options ended"
  # git's own completion offers -h and --help to every subcommand; ours must stay out.
  [[ "$(fish_complete 'git tijiao -S x -')" != *-amend* ]] || fail "fish completed git tijiao after the options"
else
  skip "fish completion" "fish is not installed"
fi

make -s -C "$source_dir" uninstall DESTDIR="$root" PREFIX=/usr >/dev/null
# Every directory install made goes too, and nothing that was there before.
[ ! -e "$root" ] || fail "left after uninstall:"$'\n'"$(find "$root")"
[ -d "$stage" ] || fail "uninstall removed more than install made"

echo "install, uninstall, manual page and completions as expected"
