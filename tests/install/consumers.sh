#!/bin/sh
# Builds and runs two host programs against an installed libzorvik, as a
# user would: one in C++ with find_package(zorvik) that uses only the C++
# interface, one in C with pkg-config.
#   consumers.sh CMAKE CC CXX PREFIX LIBDIR WORK_DIR "EXTRA FLAGS"
set -eu
cmake=$1 cc=$2 cxx=$3 prefix=$4 libdir=$5 work=$6 flags=$7
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "consumers: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"

echo "== find_package(zorvik CONFIG)"
"$cmake" -S "$here/consumer_cmake" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
    >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; fail "configuring it failed"; }
"$cmake" --build "$work/cmake" >>"$work/cmake.log" 2>&1 ||
    { cat "$work/cmake.log"; fail "building it failed"; }
out=$("$work/cmake/consumer") || fail "the CMake consumer failed"
echo "$out"
for expected in "item a" "item b" "<item id=\"b\">20</item>" "</cmd>DATA" "<copies>2</copies>"; do
    case "$out" in *"$expected"*) ;; *) fail "the CMake consumer did not print $expected" ;; esac
done

echo "== pkg-config zorvik"
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
cflags=$(pkg-config --cflags zorvik) || fail "pkg-config does not know zorvik"
libs=$(pkg-config --libs zorvik)
rpath=$(pkg-config --variable=libdir zorvik)
# shellcheck disable=SC2086  # the flags are lists
"$cc" -std=c11 -Wall -Wextra -Werror $flags $cflags "$here/consumer_pkgconfig/main.c" \
    -o "$work/c_consumer" $libs -Wl,-rpath,"$rpath" || fail "building the C consumer failed"
out=$("$work/c_consumer") || fail "the C consumer failed"
echo "$out"
case "$out" in
    *"application data: 3 bytes, first 01"*) ;;
    *) fail "unexpected output of the C consumer" ;;
esac
