#!/usr/bin/env bash
# layer_references.sh <layer> <object files...>
# Fails when a layer's objects refer to a name of a layer it may not call:
# upward, or past the layer right below it in the XML stack.
set -euo pipefail
layer=$1; shift
case "$layer" in
    zv_plinth)    forbidden='^(logging|output_logging)\(|^comlog::|^zorvik::|^CZorvik_|^CZv|^xml|^zorvik_domcomm::' ;;
    zv_xml_setup) forbidden='^(logging|output_logging)\(|^comlog::|^CZorvik_|^CZv|^zorvik_domcomm::' ;;
    zv_comlog)    forbidden='^zorvik::(engine|adapter)::|^CZorvik_|^CZv|^zorvik_domcomm::' ;;
    zv_engine)    forbidden='^zorvik::adapter::|^CZorvik_|^CZv|^zorvik_domcomm::' ;;
    zv_adapter)   forbidden='^xml|^CZv|^zv[A-Z]' ;;
    zv_handle)    forbidden='^xml|^zorvik::engine::|^CZv|^zv[A-Z]' ;;
    zv_traverser) forbidden='^xml|^zorvik::(engine|adapter)::|^CZorvik_|^zorvik_domcomm::' ;;
    *) echo "unknown layer $layer" >&2; exit 2 ;;
esac
found=$(nm -C --undefined-only "$@" | awk '{ $1 = ""; sub(/^ /, ""); print }' | grep -E "$forbidden" | sort -u || true)
if [ -n "$found" ]; then
    echo "$layer refers to names it may not call:" >&2
    echo "$found" >&2
    exit 1
fi
