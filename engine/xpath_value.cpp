/*
 * Turns nodes and values into strings, numbers and booleans, and resolves the names of elements
 * and attributes. Node sets convert through the string-value of their first node: leafText()
 * answers for leaves without a copy, and appendStringValue() gathers the text below a parent.
 * toNumber() and toString() then rest on the text-to-double and double-to-text routines. Names are
 * split by prefixLength(), on which namespaceOf() and localNameOf() both build.
 */
#include "engine/xpath_value.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zorvik {
namespace engine {
namespace xpath {

const std::string kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

namespace {

// The cast is unchecked, so callers must first make sure that the node is a leaf.
std::string_view leafValue(const Node& node) noexcept {
    return static_cast<const LeafNode&>(node).value();
}

// At most this many digits of a fraction count, as in libxml2.
constexpr int kMaxFractionDigits = 20;

}  // namespace

bool leafText(const XNode& node, std::string_view& text) noexcept {
    // This test has to come first: the implicit "xml" namespace node has a null `node`, which the
    // test for a parent below would dereference.
    if (node.isNamespace()) {
        text = node.node != nullptr ? std::string_view(leafValue(*node.node))
                                    : std::string_view(kXmlNamespace);
        return true;
    }
    if (node.node->asParent() != nullptr) return false;
    text = leafValue(*node.node);
    return true;
}

void appendStringValue(const XNode& node, std::string& out) {
    std::string_view text;
    if (leafText(node, text)) {
        out.append(text.data(), text.size());
        return;
    }
    const Node* top = node.node;
    const Node* at = top;
    // Every text node below, in document order, without recursion.
    for (;;) {
        // Comments and processing instructions below the top add nothing; they give text only when
        // asked for directly, through leafText().
        if (at->kind() == Kind::Text) out += leafValue(*at);
        if (at->childCount() > 0) {
            at = at->childAtIndex(0);
            continue;
        }
        for (;;) {
            // Checked before the sibling step, so the walk never leaves the subtree for the
            // siblings of `top`. A childless element ends here at once with nothing appended.
            if (at == top) return;
            if (const Node* next = at->nextSibling()) {
                at = next;
                break;
            }
            at = at->parent();
        }
    }
}

std::string stringValue(const XNode& node) {
    std::string out;
    appendStringValue(node, out);
    return out;
}

std::string numberToString(double number) {
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
    if (number == 0) return "0";  // negative zero too
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. 42.0 leaves here as "42", without a point.
    if (number > INT_MIN && number < INT_MAX &&
        number == static_cast<double>(static_cast<int>(number)))
        return std::to_string(static_cast<int>(number));
    // Fifteen significant digits, in exponent form outside 1e-5 to 1e9,
    // without trailing zeros in the fraction.
    char work[64];
    const double magnitude = std::fabs(number);
    int size;
    if (magnitude > 1e9 || magnitude < 1e-5) {
        // The loop below moves `size` back to the 'e', so that it marks the end of the fraction
        // and the exponent stays out of the zero stripping.
        size = std::snprintf(work, sizeof(work), "%*.*e", DBL_DIG + 6, DBL_DIG - 1, number);
        while (size > 0 && work[size] != 'e') --size;
    } else {
        // The cast drops the fraction of the logarithm: 123.456 gives 2 and so 12 decimals, while
        // 0.05 gives -1 and so 16, making up for the zero after the point.
        const int integerPlace = static_cast<int>(std::log10(magnitude));
        const int fractionPlace =
            integerPlace > 0 ? DBL_DIG - integerPlace - 1 : DBL_DIG - integerPlace;
        size = std::snprintf(work, sizeof(work), "%0.*f", fractionPlace, number);
    }
    std::string text(work);
    const size_t lead = text.find_first_not_of(' ');
    text.erase(0, lead);
    size_t fractionEnd = static_cast<size_t>(size) - lead;
    // Both formats print a point with decimals after it, so stripping stops there at the latest
    // and zeros of the integer part survive. 15000000000 is printed as "1.50000000000000e+10", is
    // cut after "1.5" and becomes "1.5e+10".
    size_t cut = fractionEnd;
    while (cut > 0 && text[cut - 1] == '0') --cut;
    if (cut > 0 && text[cut - 1] == '.') --cut;
    text.erase(cut, fractionEnd - cut);
    return text;
}

// Digits, a fraction and an exponent summed up as libxml2 does, so that the
// same text gives the very same double.
double stringToNumber(std::string_view text) noexcept {
    size_t i = 0;
    const size_t n = text.size();
    // Reading past the end gives '\0', which is neither digit nor blank, so the loops below stop
    // without bounds checks of their own.
    auto at = [&](size_t k) -> char { return k < n ? text[k] : '\0'; };
    while (isBlank(at(i))) ++i;
    // Empty or blank text fails here, and so does a leading '+'.
    if (at(i) != '.' && (at(i) < '0' || at(i) > '9') && at(i) != '-') return NAN;
    bool negative = false;
    if (at(i) == '-') {
        negative = true;
        ++i;
    }
    double result = 0;
    bool digits = false;
    while (at(i) >= '0' && at(i) <= '9') {
        result = result * 10 + (at(i) - '0');
        digits = true;
        ++i;
    }
    if (at(i) == '.') {
        ++i;
        // A point needs a digit on at least one side: "5." and ".5" are numbers, "." is not.
        if ((at(i) < '0' || at(i) > '9') && !digits) return NAN;
        int places = 0;
        while (at(i) == '0') {
            ++places;
            ++i;
        }
        // Leading zeros of the fraction do not use up the digit limit. For "0.0025" `places` is 2
        // here, then `fraction` grows to 25 and `places` to 4, giving 25 / 10^4.
        const int most = places + kMaxFractionDigits;
        double fraction = 0;
        while (at(i) >= '0' && at(i) <= '9' && places < most) {
            fraction = fraction * 10 + (at(i) - '0');
            ++places;
            ++i;
        }
        // Digits past the limit are still consumed below, or the check for leftover text would
        // reject the number.
        result += fraction / std::pow(10.0, places);
        while (at(i) >= '0' && at(i) <= '9') ++i;
    }
    int exponent = 0;
    bool negativeExponent = false;
    if (at(i) == 'e' || at(i) == 'E') {
        ++i;
        if (at(i) == '-') {
            negativeExponent = true;
            ++i;
        } else if (at(i) == '+') {
            ++i;
        }
        while (at(i) >= '0' && at(i) <= '9') {
            // Growth stops once the exponent reaches a million, which keeps the int from
            // overflowing; the remaining digits are read and dropped.
            if (exponent < 1000000) exponent = exponent * 10 + (at(i) - '0');
            ++i;
        }
    }
    while (isBlank(at(i))) ++i;
    // Anything left over spoils the whole text: "12px" and "1 2" are NaN, not 12 and 1.
    if (i != n) return NAN;
    if (negative) result = -result;
    if (negativeExponent) exponent = -exponent;
    return result * std::pow(10.0, exponent);
}

// A string counts by its length alone, so "false" and "0" are both true.
bool toBoolean(const Value& value) noexcept {
    switch (value.type) {
    case Type::Nodes: return !value.nodes.empty();
    case Type::Boolean: return value.boolean;
    case Type::Number: return value.number != 0 && !std::isnan(value.number);
    case Type::String: return !value.string.empty();
    }
    return false;
}

double toNumber(const Value& value) {
    switch (value.type) {
    case Type::Nodes:
        // An empty set has no first node to read, and gives NaN rather than 0.
        if (value.nodes.empty()) return NAN;
        {
            std::string_view text;
            if (leafText(value.nodes.front(), text)) return stringToNumber(text);
            return stringToNumber(stringValue(value.nodes.front()));
        }
    case Type::Boolean: return value.boolean ? 1 : 0;
    case Type::Number: return value.number;
    case Type::String: return stringToNumber(value.string);
    }
    return NAN;
}

std::string toString(const Value& value) {
    switch (value.type) {
    case Type::Nodes: return value.nodes.empty() ? std::string() : stringValue(value.nodes.front());
    case Type::Boolean: return value.boolean ? "true" : "false";
    case Type::Number: return numberToString(value.number);
    case Type::String: return value.string;
    }
    return std::string();
}

// Zero means no usable prefix, as for "a:" and ":b". "a:b:c" gives 1, which leaves "b:c" as the
// local part.
size_t prefixLength(std::string_view name) noexcept {
    const size_t colon = name.find(':');
    return colon != std::string_view::npos && colon > 0 && colon + 1 < name.size() ? colon : 0;
}

std::optional<std::string_view> namespaceOf(const Node& node) noexcept {
    const std::string& name = *node.name();
    const size_t split = prefixLength(name);
    const Element* scope = node.kind() == Kind::Element ? node.asElement() : nullptr;
    if (node.kind() == Kind::Attribute) {
        if (split == 0) return std::nullopt;
        // An attribute looks its prefix up at the element that carries it; without a parent only
        // "xml" can still resolve.
        scope = node.parent() != nullptr ? node.parent()->asElement() : nullptr;
    }
    // Empty for an unprefixed element, which makes the lookup below ask for the default namespace.
    const std::string_view prefix(name.data(), split);
    if (split == 3 && prefix == "xml") return std::string_view(kXmlNamespace);
    if (scope == nullptr) return std::nullopt;
    const std::optional<std::string_view> uri = scope->namespaceURIForPrefix(prefix);
    // A declaration with an empty URI counts as no namespace.
    if (uri && !uri->empty()) return uri;
    return std::nullopt;
}

std::string_view localNameOf(const Node& node) noexcept {
    const std::string& name = *node.name();
    const size_t split = prefixLength(name);
    // With `p` bound, "p:item" becomes "item"; unbound, it stays "p:item".
    if (split == 0 || !namespaceOf(node)) return name;
    return std::string_view(name).substr(split + 1);
}

}  // namespace xpath
}  // namespace engine
}  // namespace zorvik
