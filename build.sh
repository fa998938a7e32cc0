#!/usr/bin/env bash
# Sets up, builds, tests and demonstrates libzorvik.
#
#   ./build.sh setup   install missing Debian packages (when run as root)
#   ./build.sh build   configure and build (the default)
#   ./build.sh test    set up, build and run the whole suite with ctest
#   ./build.sh demo    set up, build the module, its plug-in and the example
#                      host program only, and run it
#   ./build.sh bench   set up, build and run the benchmarks, pinned to one core
#   ./build.sh package set up, build for /usr in build-deb, make the Debian
#                      packages with cpack and check them
#   ./build.sh docs    the API reference from the public headers with Doxygen,
#                      HTML in build-docs/html (DOCS_DIR); a warning fails it
#
# Environment: BUILD_DIR (default build), ZORVIK_SANITIZE=1 for an
# AddressSanitizer + UndefinedBehaviorSanitizer build, ZORVIK_TSAN=1 for a
# ThreadSanitizer build (default directory build-tsan), ZORVIK_M32=1 for the
# 32-bit build (default directory build-m32), JOBS (default: number of cores),
# BENCH_CPU (the core the benchmarks run on, default 2).
set -euo pipefail
cd "$(dirname "$0")"

action=${1:-build}
m32=${ZORVIK_M32:-0}
sanitize=${ZORVIK_SANITIZE:-0}
tsan=${ZORVIK_TSAN:-0}
if [ "$m32" = 1 ]; then BUILD_DIR=${BUILD_DIR:-build-m32}; fi
if [ "$tsan" = 1 ]; then BUILD_DIR=${BUILD_DIR:-build-tsan}; fi
if [ "$action" = package ]; then BUILD_DIR=${BUILD_DIR:-build-deb}; fi
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}

packages() {
    echo cmake g++ make pkg-config libxml2-dev libgtest-dev libbenchmark-dev valgrind libcli11-dev \
        dpkg-dev file
    if [ "$m32" = 1 ]; then echo g++-multilib libxml2-dev:i386 libgtest-dev:i386; fi
    if [ "$action" = docs ] || [ "$action" = package ]; then echo doxygen; fi
}

setup() {
    local missing=()
    for p in $(packages); do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" != 0 ]; then
        echo "build.sh: missing packages (install them as root): ${missing[*]}" >&2
        return 0
    fi
    if [ "$m32" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
}

configure() {
    local args=(-S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    if [ "$sanitize" = 1 ]; then args+=(-DZORVIK_SANITIZE=ON -DZORVIK_BUILD_BENCH=OFF); fi
    if [ "$tsan" = 1 ]; then args+=(-DZORVIK_TSAN=ON -DZORVIK_BUILD_BENCH=OFF); fi
    if [ "$m32" = 1 ]; then
        export PKG_CONFIG_LIBDIR=/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig
        args+=(-DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_LIBRARY_ARCHITECTURE=i386-linux-gnu
               -DZORVIK_BUILD_BENCH=OFF)
    fi
    cmake "${args[@]}"
}

build() {
    configure
    cmake --build "$BUILD_DIR" -j "$JOBS"
}

if [ "$sanitize" = 1 ]; then
    export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=0:detect_leaks=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
fi
if [ "$tsan" = 1 ]; then
    # A test asks for an allocation no machine can give: it must fail as an
    # ordinary error, not stop the program.
    export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:allocator_may_return_null=1:second_deadlock_stack=1}
fi

case "$action" in
    setup) setup ;;
    build) setup; build ;;
    test)
        setup; build
        # The suite's temporary files, and the lock directories the module keeps
        # beside them, go to a directory of the build, not to the user's TMPDIR.
        # What a test leaves there fails the run.
        test_tmp="$(pwd)/$BUILD_DIR/test-tmp"
        case "$BUILD_DIR" in /*) test_tmp="$BUILD_DIR/test-tmp" ;; esac
        rm -rf "$test_tmp"
        mkdir -p "$test_tmp"
        TMPDIR="$test_tmp" ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
        # Files, anything below the top (a lock left held, a helper's content),
        # and the helpers' own directories.
        left=$(find "$test_tmp" -mindepth 1 \( ! -type d -o -path "$test_tmp/*/*" -o -name 'zorvik-*' \) -print)
        if [ -n "$left" ]; then
            echo "build.sh: the tests left these behind in $test_tmp:" >&2
            echo "$left" >&2
            exit 1
        fi ;;
    demo)
        setup; configure
        cmake --build "$BUILD_DIR" -j "$JOBS" --target zorvik_demo
        (cd "$BUILD_DIR" && ./bin/zorvik_demo) ;;
    bench)
        setup; build
        # Pinned to one core (BENCH_CPU, default 2) so that figures do not
        # depend on migrations between cores; each program repeats its runs.
        for b in "$BUILD_DIR"/bin/bench_*; do taskset -c "${BENCH_CPU:-2}" "$b"; done ;;
    package)
        # Debian's layout (multiarch library directory), the module, plug-in and tool only.
        setup
        cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
            -DZORVIK_BUILD_TESTS=OFF -DZORVIK_BUILD_BENCH=OFF -DZORVIK_BUILD_TOOL=ON \
            -DZORVIK_BUILD_DOCS=ON
        cmake --build "$BUILD_DIR" -j "$JOBS"
        rm -f "$BUILD_DIR"/*.deb
        (cd "$BUILD_DIR" && cpack -G DEB)
        sh tests/packaging/check_debs.sh "$BUILD_DIR" ;;
    docs)
        setup
        docs_dir=${DOCS_DIR:-build-docs}
        rm -rf "$docs_dir"
        mkdir -p "$docs_dir"
        version=$(sed -n 's/^#define ZORVIK_VERSION_STRING "\(.*\)"/\1/p' include/zorvik/version.h)
        ZORVIK_SOURCE_DIR=$PWD ZORVIK_DOCS_DIR=$(cd "$docs_dir" && pwd) ZORVIK_VERSION=$version \
            doxygen docs/Doxyfile
        echo "API reference: $docs_dir/html/index.html" ;;
    *) echo "usage: $0 [setup|build|test|demo|bench|package|docs]" >&2; exit 2 ;;
esac
