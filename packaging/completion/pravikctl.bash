# bash completion for pravikctl: its commands and options, the COMn ports
# present (links in the ports folders and the serial devices of the fixed
# rule), the speeds and kinds, and file names where a command takes a file.

# The COMn names present, as the program lists them.
_pravikctl_ports()
{
    local dir n dev
    for dir in "${PRAVIK_PORTS_DIR:-$HOME/.config/Pravik/ports}" "$HOME/.config/pravik/ports"; do
        [[ -z $PRAVIK_PORTS_DIR || $dir == "$PRAVIK_PORTS_DIR" ]] || continue
        for dev in "$dir"/COM*; do
            [[ -L $dev || -e $dev ]] && printf '%s\n' "${dev##*/}"
        done
    done
    for n in {0..15}; do
        # A UART that is not fitted has type 0.
        [[ -e /dev/ttyS$n && $(cat /sys/class/tty/ttyS$n/type 2>/dev/null) != 0 ]] && printf 'COM%d\n' $((n + 1))
    done
    for n in {0..31}; do
        [[ -e /dev/ttyUSB$n ]] && printf 'COM%d\n' $((n + 17))
    done
    for n in {0..15}; do
        [[ -e /dev/ttyACM$n ]] && printf 'COM%d\n' $((n + 49))
    done
}

_pravikctl()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="identify read clock lock erase update export import write check convert diff backups kinds scan fleet help"
    local options="--port --address --speed --kind --yes --out --slow --recover --no-backup --no-verify --json --serial --trace --speeds --addresses --timeout --first --inventory-out --report --help --help-all"

    case $prev in
    --port)
        # A network port is a URL: the schemes start one.
        # A device path is a file name; the schemes start a network port.
        if [[ $cur == /* ]]; then
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            compopt -o filenames 2>/dev/null
        else
            mapfile -t COMPREPLY < <(compgen -W "$(_pravikctl_ports | sort -uV) tcp:// rfc2217:// modbus-tcp://" -- "$cur")
        fi
        return
        ;;
    --speed)
        mapfile -t COMPREPLY < <(compgen -W "1200 2400 4800 9600 19200 38400 57600 115200" -- "$cur")
        return
        ;;
    --kind)
        mapfile -t COMPREPLY < <(compgen -W "$(echo {0..21})" -- "$cur")
        return
        ;;
    --speeds)
        mapfile -t COMPREPLY < <(compgen -W "all 1200 2400 4800 9600 19200 38400 57600 115200" -- "$cur")
        return
        ;;
    --address | --serial | --addresses | --timeout)
        return
        ;;
    --trace | --inventory-out | --report)
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        compopt -o filenames 2>/dev/null
        return
        ;;
    --out)
        mapfile -t COMPREPLY < <(compgen -f -X '!*.[dD][lL][cC]' -- "$cur"; compgen -d -- "$cur")
        compopt -o filenames 2>/dev/null
        return
        ;;
    esac

    # The command given so far, if any: the first word that is neither an
    # option nor an option's value.
    local i word command=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
        --port | --address | --speed | --kind | --out | --serial | --trace | --speeds | --addresses | \
            --timeout | --inventory-out | --report) ((i++)) ;;
        -*) ;;
        *) command=$word; break ;;
        esac
    done

    # The options that go with the command (pravikctl help COMMAND); before
    # the command, every option.
    if [[ $cur == -* ]]; then
        local device="--port --address --speed --kind --yes --no-backup --trace" goes=$options
        case $command in
        identify | check | diff) goes="$device --json" ;;
        read) goes="$device --json --out" ;;
        clock | lock | erase) goes="$device --json" ;;
        convert | export | import) goes=$device ;;
        update) goes="$device --json --slow --recover" ;;
        write) goes="$device --json --no-verify" ;;
        backups) goes="$device --json --serial" ;;
        kinds) goes="--json" ;;
        scan) goes="--port --speed --speeds --addresses --timeout --first --no-backup --json --trace --inventory-out" ;;
        fleet) goes="--yes --no-backup --no-verify --json --trace --report --slow" ;;
        help) goes="" ;;
        esac
        [[ $goes == "$options" ]] || goes+=" --help"
        mapfile -t COMPREPLY < <(compgen -W "$goes" -- "$cur")
        return
    fi
    # fleet INVENTORY ACTION: the words after the command that are not options.
    local after=0
    if [[ $command == fleet ]]; then
        for ((i++; i < COMP_CWORD; i++)); do
            case ${COMP_WORDS[i]} in
            --report) ((i++)) ;;
            -*) ;;
            *) ((after++)) ;;
            esac
        done
    fi

    case $command in
    "")
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        ;;
    export | import)
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        compopt -o filenames 2>/dev/null
        ;;
    fleet)
        if ((after == 0)); then
            mapfile -t COMPREPLY < <(compgen -f -X '!*.[cC][sS][vV]' -- "$cur"; compgen -d -- "$cur")
            compopt -o filenames 2>/dev/null
        elif ((after == 1)); then
            mapfile -t COMPREPLY < <(compgen -W "read check write update" -- "$cur")
        fi
        ;;
    help)
        mapfile -t COMPREPLY < <(compgen -W "${commands% help}" -- "$cur")
        ;;
    write | check | convert | diff)
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        compopt -o filenames 2>/dev/null
        ;;
    esac
}

complete -F _pravikctl pravikctl
