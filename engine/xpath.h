// XPath 1.0 through libxml2 on a view of our tree.
#ifndef ZORVIK_ENGINE_XPATH_H
#define ZORVIK_ENGINE_XPATH_H

#include <string_view>
#include <vector>

#include "engine/node.h"

namespace zorvik {
namespace engine {

// Evaluates the expression with `context` as context node. Prefixes resolve
// through the namespace declarations in scope at the context node (at the
// root element for the document node); names
// without prefix select nodes in no namespace. Absolute paths start at the
// context's document, or, outside any document, at the top of its own tree.
// Gives the selected nodes in document order, each with a reference of its
// own (an expression of another type selects none), or false with libxml2's
// error number. Nothing is ever printed.
bool nodesForXPath(Node& context, std::string_view expression, std::vector<Ref<Node>>& nodes,
                   long& error) noexcept;

}  // namespace engine
}  // namespace zorvik

#endif
