// XPath 1.0 through libxml2 on a view of our tree.
#ifndef ZORVIK_ENGINE_XPATH_H
#define ZORVIK_ENGINE_XPATH_H

#include <string>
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
// The same, with `bindings` resolving prefixes before the declarations in scope.
bool nodesForXPath(Node& context, std::string_view expression,
                   const std::vector<NamespaceBinding>& bindings, std::vector<Ref<Node>>& nodes,
                   long& error) noexcept;

enum class XPathValueKind { NodeSet = 1, Boolean = 2, Number = 3, String = 4 };

// What an expression evaluates to: the member its kind names holds it.
struct XPathValue {
    XPathValueKind kind = XPathValueKind::NodeSet;
    std::vector<Ref<Node>> nodes;  // document order
    bool boolean = false;
    double number = 0;
    std::string string;
};

// Evaluates an expression of any type, with prefixes resolved as
// nodesForXPath does; false with libxml2's error number.
bool evaluateXPath(Node& context, std::string_view expression,
                   const std::vector<NamespaceBinding>& bindings, XPathValue& value,
                   long& error) noexcept;

// The value converted as XPath's string() converts it (a node-set: the
// string-value of its first node; a number in XPath's number form). False
// when memory runs out.
bool xpathStringOf(const XPathValue& value, std::string& out) noexcept;

}  // namespace engine
}  // namespace zorvik

#endif
