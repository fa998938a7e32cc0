// What an XPath expression works with: nodes of our tree (a namespace node
// is a declaration seen from one element), the four kinds of value, and
// the conversions between them in the forms libxml2 gives.
#ifndef ZORVIK_ENGINE_XPATH_VALUE_H
#define ZORVIK_ENGINE_XPATH_VALUE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/node.h"

namespace zorvik {
namespace engine {
namespace xpath {

// A node as XPath sees it. A namespace node is one of the declarations in
// scope at `owner` (node null: the implicit "xml" one); for every other node
// owner is null. Equal when both members are.
struct XNode {
    Node* node = nullptr;
    Element* owner = nullptr;

    bool isNamespace() const noexcept { return owner != nullptr; }
    bool operator==(const XNode& other) const noexcept {
        return node == other.node && owner == other.owner;
    }
    bool operator!=(const XNode& other) const noexcept { return !(*this == other); }
};

using NodeSet = std::vector<XNode>;

enum class Type { Nodes, Boolean, Number, String };

struct Value {
    Type type = Type::Boolean;
    NodeSet nodes;  // in document order, without duplicates
    bool boolean = false;
    double number = 0;
    std::string string;
};

// The URI the "xml" prefix is always bound to.
extern const std::string kXmlNamespace;

// The string-value of a node; throws std::bad_alloc.
void appendStringValue(const XNode& node, std::string& out);
std::string stringValue(const XNode& node);
// A leaf's text without a copy; false for an element or document.
bool leafText(const XNode& node, std::string_view& text) noexcept;

// Conversions as libxml2 makes them.
std::string numberToString(double number);
double stringToNumber(std::string_view text) noexcept;
bool toBoolean(const Value& value) noexcept;
double toNumber(const Value& value);
std::string toString(const Value& value);

// Whitespace as XML counts it.
inline bool isBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The parts of a qualified name split as libxml2 splits them: at the first
// colon when both sides are non-empty.
size_t prefixLength(std::string_view name) noexcept;

// The namespace URI of an element or attribute (empty: none): an attribute
// without prefix is in none, an element without prefix in the default one
// in scope; an unbound prefix gives none.
std::optional<std::string_view> namespaceOf(const Node& node) noexcept;
// The local name as libxml2 keeps it: the whole name when the prefix is
// unbound.
std::string_view localNameOf(const Node& node) noexcept;

}  // namespace xpath
}  // namespace engine
}  // namespace zorvik

#endif
