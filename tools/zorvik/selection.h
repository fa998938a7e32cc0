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
bool elementName(Tool& tool, const std::string& name, void* element, std::string& out);
bool attributeName(Tool& tool, const std::string& name, void* attribute, std::string& out);
bool attributeValue(Tool& tool, const std::string& name, void* attribute, std::string& out);
// The attribute list (the attributes, then the namespace declarations) and
// the child elements; false after the error line has been printed.
bool attributeList(Tool& tool, const std::string& name, void* element, NodeList& out);
bool childElements(Tool& tool, const std::string& name, void* element, NodeList& out);
// True for the document node, the parent of the root element.
bool isDocumentNode(void* node);
// True for the root element (its parent is the document node).
bool isRootElement(void* element);

#endif
