# bash completion for modpeek: its options, the values of --color, and file names.
_modpeek() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    if [[ $cur == --color=* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "auto always never" -- "${cur#*=}")
        return
    fi
    if [[ $prev == = && ${COMP_WORDS[COMP_CWORD-2]} == --color ]] || [[ $cur == = && $prev == --color ]]; then
        mapfile -t COMPREPLY < <(compgen -W "auto always never" -- "${cur#=}")
        return
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--ascii --color= --help --version" -- "$cur")
        [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
        return
    fi
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    compopt -o filenames 2>/dev/null
}
complete -F _modpeek modpeek
