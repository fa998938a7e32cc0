#!/bin/sh
# The manual page and the bash completion of the installed tool: the page
# holds the help of the tool and of every command; the completion offers
# every command and every option that the help lists, and file names and
# option values where they go.
#   manual_and_completion.sh PREFIX MANDIR DATADIR MANUAL(ON|OFF) WORK_DIR
set -eu
prefix=$(cd "$1" && pwd) mandir=$2 datadir=$3 manual=$4 work=$5
tool=$prefix/bin/zorvik
status=0
fail() { echo "manual_and_completion: $*" >&2; status=1; }

# The commands and the options a help text lists, one a line, sorted.
commands() { "$tool" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' | sort; }
options() {
    "$tool" "$@" --help | sed -n '/^Options:/,/^$/p' |
        sed -n 's/^  \(-[^ ]*\).*/\1/p' | tr ',' '\n' | sort
}
all=$(commands)
[ -n "$all" ] || { echo "manual_and_completion: no commands in zorvik --help" >&2; exit 1; }

completion=$prefix/$datadir/bash-completion/completions/zorvik
[ -f "$completion" ] || { echo "manual_and_completion: no $completion" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
cd "$work"
: >job.bin
: >jobs.xml
# What the completion offers for the last of the given words, sorted.
offered() {
    bash -c '. "$1"; shift; COMP_WORDS=(zorvik "$@"); COMP_CWORD=$#; _zorvik
             printf "%s\n" "${COMPREPLY[@]}"' sh "$completion" "$@" | sed '/^$/d' | sort
}
expect() {
    want=$1; shift
    got=$(offered "$@" | tr '\n' ' ' | sed 's/ $//')
    [ "$got" = "$want" ] || fail "zorvik $* <TAB>: offers '$got', not '$want'"
}

[ "$(offered '')" = "$all" ] || fail "the commands offered are not those of zorvik --help"
[ "$(offered -)" = "$(options)" ] || fail "the options offered are not those of zorvik --help"
for command in $all; do
    [ "$(offered "$command" -)" = "$(options "$command")" ] ||
        fail "the options offered for $command are not those of zorvik $command --help"
done
expect 'set set-attr' se
expect 'query' --log d q
expect 'd e i' --log ''
expect 'job.bin jobs.xml' show j
expect 'job.bin' check job.b
expect 'job.bin jobs.xml' split job.bin --xml j
expect 'job.bin jobs.xml' query --xml j
expect 'job.bin jobs.xml' pack jobs.xml -o j
expect '' show --hex ''
expect '' query -N ''
expect '--json' query --j
expect '' frobnicate ''

if [ "$manual" != ON ]; then
    echo "manual_and_completion: completion as expected; no manual page was built (no help2man)"
    exit 77
fi
page=$prefix/$mandir/man1/zorvik.1.gz
[ -f "$page" ] || { echo "manual_and_completion: no $page" >&2; exit 1; }
gzip -dc "$page" >zorvik.1
version=$("$tool" --version)
grep -q "^\.TH ZORVIK \"1\" .*\"$version\"" zorvik.1 || fail "the page's title is not that of $version"
for command in $all; do
    grep -q "^\.SS $command\$" zorvik.1 || fail "the page has no section for $command"
    # The command's own help, its example included.
    example=$("$tool" "$command" --help | sed -n '/^Example:/{n;s/^ *//;p;q}')
    grep -qF -- "$example" zorvik.1 || fail "the page lacks the example of $command: $example"
done
grep -q 'Exit status: 0 success, 1 failure, 2 wrong usage' zorvik.1 ||
    fail "the page lacks the exit status"
if command -v man >/dev/null 2>&1; then
    MANWIDTH=100 man -l zorvik.1 >page.txt 2>warnings.txt || fail "man cannot show the page"
    [ ! -s warnings.txt ] || { cat warnings.txt >&2; fail "man warns about the page"; }
    grep -q '^COMMANDS' page.txt || fail "the shown page has no COMMANDS"
fi
[ $status = 0 ] && echo "manual_and_completion: manual page and completion as expected"
exit $status
