// The value of an XPath expression of any type, for Document::evaluate and
// Element::evaluate (see zorvik/document.hpp), over the extension call
// zorvikx_EvaluateXPath of zorvik_xpath_value.h.
#ifndef ZORVIK_XPATH_VALUE_HPP
#define ZORVIK_XPATH_VALUE_HPP

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "zorvik/error.hpp"
#include "zorvik/handle_calls.hpp"
#include "zorvik/zorvik_xpath_value.h"

namespace zorvik {

/// What an XPath expression evaluated to: its kind, and its value as XPath's
/// string() writes it ("2", "0.5", "NaN", "Infinity", "true", "false"; for a
/// node-set, the string-value of its first node, empty for an empty set).
struct XPathValue {
    /// The four types of XPath 1.0, numbered as ZORVIKX_NODESET ... ZORVIKX_STRING.
    enum class Kind {
        node_set = ZORVIKX_NODESET,
        boolean = ZORVIKX_BOOLEAN,
        number = ZORVIKX_NUMBER,
        string = ZORVIKX_STRING,
    };

    /// The type of the result.
    Kind kind = Kind::string;
    /// The result as text.
    std::string text;

    /// The number: the value of a number; 1 or 0 for a boolean; for a
    /// string, the number its text spells in XPath's form, else NaN. A
    /// node-set gives the number of its first node's text: evaluate
    /// "number(...)" or "count(...)" to be exact.
    /// @return the number
    double as_number() const {
        if (kind == Kind::boolean) return text == "true" ? 1.0 : 0.0;
        if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
        if (text == "Infinity") return std::numeric_limits<double>::infinity();
        if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
        // XPath's number form, whatever the host's locale.
        const size_t begin = text.find_first_not_of(" \t\r\n");
        const size_t end = text.find_last_not_of(" \t\r\n");
        if (begin == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
        const std::string trimmed = text.substr(begin, end - begin + 1);
        if (trimmed.find_first_not_of("-.0123456789") != std::string::npos)
            return std::numeric_limits<double>::quiet_NaN();
        std::istringstream in(trimmed);
        in.imbue(std::locale::classic());
        double value = 0;
        in >> value;
        if (in.fail() || in.peek() != std::char_traits<char>::eof())
            return std::numeric_limits<double>::quiet_NaN();
        return value;
    }

    /// The boolean: the value of a boolean; for a number, neither 0 nor NaN;
    /// for a string, not empty. A node-set gives whether its first node's
    /// text is not empty: evaluate "boolean(...)" to ask whether it has a node.
    /// @return the boolean
    bool as_boolean() const {
        if (kind == Kind::boolean) return text == "true";
        if (kind == Kind::number) {
            const double value = as_number();
            return !std::isnan(value) && value != 0.0;
        }
        return !text.empty();
    }
};

/// @cond internal
namespace detail {

// Evaluates in the extension's two calls; the second asks again when the
// value grew in between.
inline XPathValue evaluate(void* document, void* element, std::string_view xpath,
                           std::error_code* ec) {
    clear(ec);
    if (refusedNul(ec, "zorvikx_EvaluateXPath", {xpath})) return {};
    const std::string expression(xpath);
    XPathValue result;
    for (;;) {
        unsigned int kind = 0;
        unsigned long length = 0;
        unsigned int code = zorvikx_EvaluateXPath(document, element, expression.c_str(), &kind,
                                                  nullptr, 0, &length);
        if (failed(ec, code, "zorvikx_EvaluateXPath", xpath)) return {};
        std::string text(length, '\0');
        code = zorvikx_EvaluateXPath(document, element, expression.c_str(), &kind, &text[0],
                                     length + 1, &length);
        if (code == static_cast<unsigned int>(errc::buffer_too_small)) continue;
        if (failed(ec, code, "zorvikx_EvaluateXPath", xpath)) return {};
        text.resize(length);
        result.kind = static_cast<XPathValue::Kind>(kind);
        result.text = std::move(text);
        return result;
    }
}

}  // namespace detail
/// @endcond
}  // namespace zorvik

#endif
