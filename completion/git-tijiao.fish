# fish completion for git-tijiao (and, through git-tijiao-git.fish, for "git tijiao"). The options
# take one hyphen (-amend) or two (--amend); fish's old-style options give the first.

# Options end at the first argument that is not one, so offer them only while all before are.
function __git_tijiao_options_open
    set -l args (commandline -opc)
    set -e args[1]
    for arg in $args
        if not string match -qr -- '^-.' $arg; or test "$arg" = --
            return 1
        end
    end
end

complete -c git-tijiao -f
complete -c git-tijiao -n __git_tijiao_options_open -o amend -d '覆盖上次提交信息 (git commit --amend)'
complete -c git-tijiao -n __git_tijiao_options_open -o S -d '对commit进行签名 (git commit -S)'
complete -c git-tijiao -n __git_tijiao_options_open -o author -d '关于本软件开发者'
complete -c git-tijiao -n __git_tijiao_options_open -o help -d 'show the usage screen'

