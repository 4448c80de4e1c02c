# bash completion for modpeek-scan: its options, the values of --format and --color, the keys of
# --fields, and paths.
_modpeek_scan() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} option value
    # bash splits "--format=te" at the "=" where COMP_WORDBREAKS holds it, as it does by default.
    if [[ $cur == --*=* ]]; then
        option=${cur%%=*} value=${cur#*=}
    elif [[ $cur == = && $prev == --* ]]; then
        option=$prev value=
    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        option=${COMP_WORDS[COMP_CWORD-2]} value=$cur
    elif [[ $prev == --files-from || $prev == --files0-from || $prev == --update ]]; then
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
    fi
    if [[ -n $option ]]; then
        case $option in
            --format) mapfile -t COMPREPLY < <(compgen -W "jsonl text tsv csv html" -- "$value") ;;
            --color) mapfile -t COMPREPLY < <(compgen -W "auto always never" -- "$value") ;;
            --fields)
                # The program lists its keys itself, every one that a record may hold.
                local keys
                keys=$(command modpeek-scan --fields=help 2>/dev/null)
                local done=${value%,*}
                [[ $done == "$value" ]] && done= || done+=,
                mapfile -t COMPREPLY < <(compgen -P "$done" -W "$keys" -- "${value##*,}")
                compopt -o nospace 2>/dev/null ;;
            --files-from|--files0-from|--update|--sid-lengths) mapfile -t COMPREPLY < <(compgen -f -- "$value") ;;
            *) COMPREPLY=() ;;
        esac
        return
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--format= --fields= --width= --color= --jobs= --max-depth=
            --files0-from= --files-from= --update= --player-timeout= --sid-lengths= --follow --one-file-system --summary --headers-only --archives
            --hash --help
            --version -L -x -z -j -h -V" -- "$cur")
        [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
        return
    fi
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    compopt -o filenames 2>/dev/null
}
complete -F _modpeek_scan modpeek-scan
