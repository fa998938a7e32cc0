#!/bin/sh
# Installs the build into an emptied prefix, as `cmake --install` does for a
# user, and checks what lands where.
#   install_check.sh CMAKE BUILD_DIR PREFIX LIBDIR TOOL(ON|OFF)
set -eu
cmake=$1 build=$2 prefix=$3 libdir=$4 tool=$5
lib=$prefix/$libdir
fail() { echo "install_check: $*" >&2; exit 1; }

rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

for f in "$lib/libzorvik.so.1" "$lib/tovkelLogger.plugin" \
         "$prefix/include/zorvik/zorvik.h" "$prefix/include/zorvik/zorvik.hpp" \
         "$prefix/include/zorvik/document.hpp" \
         "$prefix/include/zorvik/version.h" "$prefix/include/zorvik/export.h" \
         "$lib/cmake/zorvik/zorvikConfig.cmake" "$lib/cmake/zorvik/zorvikConfigVersion.cmake" \
         "$lib/cmake/zorvik/zorvikTargets.cmake" "$lib/pkgconfig/zorvik.pc"; do
    [ -e "$f" ] || fail "missing $f"
done
[ -L "$lib/libzorvik.so" ] || fail "$lib/libzorvik.so is not a link"
[ "$(readlink "$lib/libzorvik.so")" = libzorvik.so.1 ] || fail "libzorvik.so names another file"
soname=$(readelf -d "$lib/libzorvik.so.1" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libzorvik.so.1 ] || fail "the soname is '$soname'"
# Only the public headers: nothing of the library's inside.
extra=$(find "$prefix/include" -type f ! -path "$prefix/include/zorvik/*")
[ -z "$extra" ] || fail "unexpected headers: $extra"
if [ "$tool" = ON ]; then
    # The tool finds the module from any prefix.
    "$prefix/bin/zorvik" --version >/dev/null || fail "the installed tool does not run"
fi
echo "installed into $prefix"
