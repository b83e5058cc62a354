# "git tijiao ..." completes as "git-tijiao ..." does. fish's git completion is meant to hand git-*
# programs their own completion, but fish 3.6 (Debian 12) fails to find them, so this start-up
# snippet does it; where both apply, fish merges the same candidates.
function __git_tijiao_as_git_tijiao
    set -l before (commandline -opc)[3..]
    complete -C (string join ' ' -- git-tijiao $before (commandline -ct))
end
complete -c git -f -n '__fish_seen_subcommand_from tijiao' -a '(__git_tijiao_as_git_tijiao)'
