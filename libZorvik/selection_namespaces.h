// The document property "SelectionNamespaces": namespace declarations in
// XML's own form (xmlns:p='urn:p' xmlns:q="urn:q") that bind prefixes for a
// document's later XPath evaluations.
#ifndef ZORVIK_ADAPTER_SELECTION_NAMESPACES_H
#define ZORVIK_ADAPTER_SELECTION_NAMESPACES_H

#include <optional>
#include <string_view>
#include <vector>

#include "engine/node.h"

namespace zorvik {
namespace adapter {

constexpr char kSelectionNamespaces[] = "SelectionNamespaces";

// The bindings the value declares (none for blank text), or nothing when it
// is malformed: something else than prefixed declarations separated by
// whitespace, a prefix that is not a name, an empty URI, a prefix declared
// twice, or a binding of "xml" or "xmlns".
std::optional<std::vector<engine::NamespaceBinding>> parseSelectionNamespaces(
    std::string_view value) noexcept;

}  // namespace adapter
}  // namespace zorvik

#endif
