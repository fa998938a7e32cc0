// An XPath expression of any type (count(//item), string(/cmd/@id), ...)
// evaluated to its value through the library's extension, for query.
#ifndef ZORVIK_TOOL_XPATH_VALUE_H
#define ZORVIK_TOOL_XPATH_VALUE_H

#include <string>

#include "tool.h"

struct XPathValue {
    unsigned int kind = 0;  // ZORVIKX_NODESET, _BOOLEAN, _NUMBER or _STRING
    std::string text;       // XPath's string form of the value
};

// False after the error line has been printed.
bool evaluateXPath(Tool& tool, const std::string& name, void* document, const std::string& xpath,
                   XPathValue& value);

// "a number", "a string", "a boolean", "a node-set".
const char* kindName(unsigned int kind);

// The value as JSON: a number as it is (NaN and the infinities, which JSON
// has no numbers for, as strings), true or false, a string.
std::string valueAsJson(const XPathValue& value);

#endif
