#!/bin/sh
# Configures a parent project that takes libzorvik in with add_subdirectory
# (it checks which targets and options it gets), then builds and runs its
# host program when asked to build.
#   subproject.sh CMAKE SOURCE_DIR WORK_DIR CC CXX build|configure
set -eu
cmake=$1 src=$2 work=$3 cc=$4 cxx=$5 mode=$6
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
"$cmake" -S "$here/subproject" -B "$work" -DZORVIK_SOURCE_DIR="$src" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$work.log" 2>&1 ||
    { cat "$work.log"; echo "subproject: configuring failed" >&2; exit 1; }
[ "$mode" = build ] || { echo "subproject: configured"; exit 0; }
"$cmake" --build "$work" --target host >>"$work.log" 2>&1 ||
    { cat "$work.log"; echo "subproject: building failed" >&2; exit 1; }
[ -e "$work/zorvik/lib/tovkelLogger.plugin" ] || { echo "subproject: no plug-in" >&2; exit 1; }
"$work/host"
