// XPath selection through the document handle, and what a selected node
// reads as: an element as XML, an attribute as its value.
#ifndef ZORVIK_TOOL_SELECTION_H
#define ZORVIK_TOOL_SELECTION_H

#include <string>

#include "handles.h"
#include "tool.h"

enum class Selected { kNodes, kNothing, kFailed };

// The element and attribute nodes the expression selects, in document order.
// kFailed after the error line has been printed (name is the file's).
Selected selectNodes(Tool& tool, const std::string& name, void* document, const std::string& xpath,
                     NodeList& nodes);
// The error line for an expression that selects nothing; returns kFailure.
int failNothingSelected(Tool& tool, const std::string& name, const std::string& xpath);

// False after the error line has been printed.
bool elementXml(Tool& tool, const std::string& name, void* element, std::string& out);
bool elementText(Tool& tool, const std::string& name, void* element, std::string& out);
bool attributeName(Tool& tool, const std::string& name, void* attribute, std::string& out);
bool attributeValue(Tool& tool, const std::string& name, void* attribute, std::string& out);
// True for the root element (its parent is the document node).
bool isRootElement(void* element);

#endif
