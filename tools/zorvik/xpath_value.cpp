/*
 * Evaluates an XPath expression of any result type to a kind and a text, and renders that pair for
 * output. The evaluation tries a fixed buffer first and repeats with an exact one when the library
 * reports it too small. valueAsJson() relies on the kind to decide whether the text needs quoting.
 */
#include "xpath_value.h"

#include "json_output.h"
#include "zorvik/zorvik.h"
#include "zorvik/zorvik_xpath_value.h"

namespace {

// Most values fit: one evaluation instead of a size query and a fill.
constexpr unsigned long kFirstBuffer = 256;

}  // namespace

bool evaluateXPath(Tool& tool, const std::string& name, void* document, const std::string& xpath,
                   XPathValue& value) {
    // Drops older records, so that failXPath() finds only those of this evaluation.
    tool.log.take();
    std::string buffer(kFirstBuffer, '\0');
    unsigned long length = 0;
    unsigned int code = zorvikx_EvaluateXPath(document, nullptr, xpath.c_str(), &value.kind,
                                              &buffer[0], buffer.size(), &length);
    if (code == ZORVIK_BUFFER_TOO_SMALL) {
        // length now holds the size needed without the terminator: a text of 300 characters is
        // evaluated again with 301 bytes.
        buffer.assign(length + 1, '\0');
        code = zorvikx_EvaluateXPath(document, nullptr, xpath.c_str(), &value.kind, &buffer[0],
                                     buffer.size(), &length);
    }
    // A length that does not fit the buffer counts as a failure even with ZORVIK_OK, because the
    // assign below would read past the end; the code is then replaced so the message does not say
    // success.
    if (code != ZORVIK_OK || length >= buffer.size()) {
        tool.failXPath(name, xpath,
                       code == ZORVIK_OK ? static_cast<unsigned int>(ZORVIK_FAILED) : code);
        return false;
    }
    value.text.assign(buffer.data(), length);
    return true;
}

const char* kindName(unsigned int kind) {
    switch (kind) {
    case ZORVIKX_NODESET: return "a node-set";
    case ZORVIKX_BOOLEAN: return "a boolean";
    case ZORVIKX_NUMBER: return "a number";
    case ZORVIKX_STRING: return "a string";
    default: return "a value of unknown kind";
    }
}

std::string valueAsJson(const XPathValue& value) {
    switch (value.kind) {
    case ZORVIKX_BOOLEAN: return value.text == "true" ? "true" : "false";
    case ZORVIKX_NUMBER:
        if (value.text == "NaN" || value.text == "Infinity" || value.text == "-Infinity")
            return jsonString(value.text);
        return value.text;
    // Strings, node-sets and unknown kinds all end up as quoted strings.
    default: return jsonString(value.text);
    }
}
