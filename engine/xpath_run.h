// One evaluation from text to value: the tree the context stands in, the
// prefixes the expression may use, and the value or libxml2's error number.
#ifndef ZORVIK_ENGINE_XPATH_RUN_H
#define ZORVIK_ENGINE_XPATH_RUN_H

#include <string_view>
#include <vector>

#include "engine/xpath_axes.h"

namespace zorvik {
namespace engine {
namespace xpath {

// The tree a node stands in: its document, or the top of a tree without one.
Tree treeOf(Node& node) noexcept;

// Prefixes resolve through `bindings` first, then through the declarations
// in scope at the context node (at the root element for the document node).
// False with the error number; throws std::bad_alloc.
bool run(Node& context, std::string_view expression, const std::vector<NamespaceBinding>& bindings,
         const Tree& tree, Value& value, long& error);

}  // namespace xpath
}  // namespace engine
}  // namespace zorvik

#endif
