#!/bin/bash
# Peak resident memory of an XPath query against a plain load, through the
# tool: `zorvik query --count FILE EXPR` against `zorvik check FILE` on a
# container of items with two children each (200 MB unless given). A query
# evaluates on the loaded tree itself, so the two should be alike.
#
#   bench/tool_peak_memory.sh [build folder] [size in MB]
#
# Needs GNU time (/usr/bin/time) and about 3 GB of memory at 200 MB.
set -euo pipefail

build=${1:-build}
megabytes=${2:-200}
tool=$build/bin/zorvik
[ -x "$tool" ] || { echo "no $tool: build first (./build.sh build)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 2; }

file=$(mktemp "${TMPDIR:-/tmp}/zorvik-peak-XXXXXX.bin")
trap 'rm -f "$file"' EXIT

# Items until the size is reached, the root's end, then 100 bytes of application data.
awk -v limit=$((megabytes * 1024 * 1024)) 'BEGIN {
    printf "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<cmd version=\"2\">"
    for (n = 0; size < limit; ++n) {
        item = sprintf("<item id=\"x%d\" kind=\"entry\"><name>Item %d</name><value>%d</value></item>",
                       n, n, n * 37 % 1000)
        printf "%s", item
        size += length(item)
    }
    printf "</cmd>"
    for (i = 0; i < 100; ++i) printf "%c", 65 + i % 26
}' > "$file"

# The highest resident size of one run, in kB.
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

check=$(peak "$tool" check "$file")
query=$(peak "$tool" query --count "$file" "//item[@id='x5000']")
awk -v check="$check" -v query="$query" -v mb="$megabytes" 'BEGIN {
    printf "%d MB: check %.2f GiB, query --count %.2f GiB, ratio %.2fx (target <= 1.1x)\n",
           mb, check / 1048576, query / 1048576, query / check
}'
