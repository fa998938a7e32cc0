# bash completion for zorvik: its commands, each command's options, the
# values of --log, and file names where a file goes.

_zorvik() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD-1]}
    local commands='show check split pack query set set-attr remove'

    # The command is the first word that is neither an option nor the value
    # of --log.
    local i command=
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --log) ((i++)) ;;
            -*) ;;
            *) command=${COMP_WORDS[i]}; break ;;
        esac
    done

    local options= files=1
    case $command in
        '') options='-h --help --version --log' ;;
        show) options='-h --help --xml-only --data-only --hex --xml' ;;
        check) options='-h --help --xml' ;;
        split) options='-h --help --xml --data' ;;
        pack) options='-h --help -o --output' ;;
        query) options='-h --help --count --text --json -N --namespace --xml' ;;
        set | set-attr | remove) options='-h --help -o --output --xml -N --namespace' ;;
        *) files= ;;
    esac

    # Option values.
    case $prev in
        --log)
            [ -z "$command" ] && COMPREPLY=($(compgen -W 'e i d' -- "$cur"))
            return ;;
        --hex | -N | --namespace) COMPREPLY=(); return ;;
        -o | --output | --data) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        # split's --xml takes the file the XML part goes to; elsewhere --xml
        # is a flag.
        --xml)
            if [ "$command" = split ]; then
                COMPREPLY=($(compgen -f -- "$cur"))
                return
            fi ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [ -z "$command" ]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    elif [ -n "$files" ]; then
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}

complete -o filenames -F _zorvik zorvik
