# bash completion for git-tijiao, also reached as "git tijiao": git's own completion calls
# _git_tijiao for the subcommand, and loads this file by the name git-tijiao when needed.

_git_tijiao() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local word
  # Options end at the first argument that is not one, so complete only while all before are.
  local i start=1
  [[ ${COMP_WORDS[0]} == git ]] && start=2
  for ((i = start; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    [[ $word == -?* && $word != -- ]] || return 0
  done
  case $cur in
    --*) COMPREPLY=($(compgen -W "--amend --S --author --help" -- "$cur")) ;;
    -*) COMPREPLY=($(compgen -W "-amend -S -author -help" -- "$cur")) ;;
    *) COMPREPLY=() ;;
  esac
}

complete -F _git_tijiao git-tijiao
