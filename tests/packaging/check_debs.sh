#!/bin/sh
# Checks the Debian packages that `cpack -G DEB` made in a build directory
# configured for /usr: each package's file list and dependencies, then
# builds and runs the two consumer programs against the unpacked packages.
#   check_debs.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "check_debs: $*" >&2; exit 1; }
version=$(sed -n 's/^#define ZORVIK_VERSION_STRING "\(.*\)"/\1/p' "$here/../../include/zorvik/version.h")
arch=$(dpkg --print-architecture)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=usr/lib/$triplet

deb() { ls "$build"/"$1"_"$version"_"$arch".deb 2>/dev/null || fail "no package $1"; }
# The files (not directories) of a package, one a line, sorted.
files() { dpkg-deb -c "$(deb "$1")" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort; }
expect_files() {
    package=$1; shift
    printf '%s\n' "$@" | sort >"$build/expected.list"
    files "$package" >"$build/actual.list"
    diff -u "$build/expected.list" "$build/actual.list" || fail "$package holds other files"
    echo "$package: $(wc -l <"$build/actual.list") files as expected"
}
depends() { dpkg-deb -f "$(deb "$1")" Depends; }

expect_files libzorvik1 \
    "$lib/libzorvik.so.$version" "$lib/libzorvik.so.1" "$lib/tovkelLogger.plugin" \
    usr/share/doc/libzorvik1/copyright
expect_files libzorvik-dev \
    "$lib/libzorvik.so" "$lib/pkgconfig/zorvik.pc" \
    "$lib/cmake/zorvik/zorvikConfig.cmake" "$lib/cmake/zorvik/zorvikConfigVersion.cmake" \
    "$lib/cmake/zorvik/zorvikTargets.cmake" "$lib/cmake/zorvik/zorvikTargets-relwithdebinfo.cmake" \
    $(cd "$here/../../include" && find zorvik -type f \( -name '*.h' -o -name '*.hpp' \) |
      sed 's|^|usr/include/|') \
    usr/share/doc/libzorvik-dev/copyright \
    $(cd "$build/docs" && find html -type f | sed 's|^|usr/share/doc/libzorvik-dev/|')
expect_files zorvik-tools usr/bin/zorvik usr/share/doc/zorvik-tools/copyright

runtime=$(depends libzorvik1)
echo "libzorvik1 depends on: $runtime"
case ", $runtime," in *", libxml2 "*|*", libxml2,"*) ;; *) fail "libzorvik1 does not depend on libxml2" ;; esac
case "$(depends libzorvik-dev)" in "libzorvik1 (= $version)"*) ;; *) fail "libzorvik-dev: wrong Depends" ;; esac
case "$(depends zorvik-tools)" in "libzorvik1 (= $version)"*) ;; *) fail "zorvik-tools: wrong Depends" ;; esac
[ "$(dpkg-deb -f "$(deb libzorvik1)" Section)" = libs ] || fail "libzorvik1 is not in section libs"

# The unpacked packages work as an installation: the tool runs, and host
# programs build with find_package and with pkg-config.
root=$build/unpacked
rm -rf "$root"
for p in libzorvik1 libzorvik-dev zorvik-tools; do dpkg-deb -x "$(deb "$p")" "$root"; done
"$root/usr/bin/zorvik" --version || fail "the packaged tool does not run"
sh "$here/../install/consumers.sh" cmake cc c++ "$root/usr" "lib/$triplet" "$build/consumers" ""
echo "check_debs: all packages as expected"
