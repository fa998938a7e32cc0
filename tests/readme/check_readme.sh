#!/bin/sh
# The README's examples work as shown:
#   - every ```c and ```cpp block is a complete program: it is compiled with
#     warnings as errors against the installed headers and module, and run;
#   - every ```console block is a run of commands ("$ " lines) in a fresh
#     directory, with the installed tool on PATH; their output must be the
#     lines that follow them;
#   - a block announced by "<!-- same as PATH -->" is the file PATH.
#   check_readme.sh SOURCE_DIR PREFIX LIBDIR WORK_DIR CC CXX "EXTRA FLAGS"
set -eu
src=$1 prefix=$2 libdir=$3 work=$4 cc=$5 cxx=$6 flags=$7
fail() { echo "check_readme: $*" >&2; status=1; }
status=0
rm -rf "$work"
mkdir -p "$work/blocks"
awk -v OUT="$work/blocks" -f "$src/tests/readme/extract_blocks.awk" "$src/README.md"

for same in "$work"/blocks/*.same; do
    [ -e "$same" ] || continue
    block=${same%.same}
    file=$src/$(cat "$same")
    diff -u "$file" "$block" >/dev/null || { diff -u "$file" "$block" || true; \
        fail "README block $(basename "$block") differs from $(cat "$same")"; }
done

lib=$prefix/$libdir
for block in "$work"/blocks/*.c "$work"/blocks/*.cpp; do
    [ -e "$block" ] || continue
    name=$(basename "$block")
    run=$work/run-$name
    mkdir -p "$run"
    case "$block" in
        *.c) compile="$cc -std=c11 -pedantic" ;;
        *) compile="$cxx -std=c++17" ;;
    esac
    # shellcheck disable=SC2086  # compiler and flags are lists
    if ! $compile -Wall -Wextra -Werror $flags -I"$prefix/include" "$block" -o "$run/program" \
            -L"$lib" -lzorvik -Wl,-rpath,"$lib" 2>"$run/compile.log"; then
        cat "$run/compile.log" >&2
        fail "README block $name does not compile"
        continue
    fi
    if ! (cd "$run" && ./program >"$run/output" 2>&1); then
        cat "$run/output" >&2
        fail "README block $name fails when run"
    fi
    echo "README block $name: compiles and runs"
done

for block in "$work"/blocks/*.console; do
    [ -e "$block" ] || continue
    name=$(basename "$block")
    run=$work/run-$name
    mkdir -p "$run"
    : >"$run/actual"
    while IFS= read -r line; do
        case "$line" in
            '$ '*)
                printf '%s\n' "$line" >>"$run/actual"
                (cd "$run" && PATH="$prefix/bin:$PATH" sh -c "${line#\$ }" </dev/null \
                    >>"$run/actual" 2>&1) || true ;;
        esac
    done <"$block"
    if diff -u "$block" "$run/actual" >"$run/diff"; then
        echo "README block $name: output as shown"
    else
        cat "$run/diff" >&2
        fail "README block $name: the commands print something else"
    fi
done
exit $status
