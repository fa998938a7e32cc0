// query --json: the selected nodes as a JSON array of objects, one a node,
// with its kind, name, path and text or value.
#ifndef ZORVIK_TOOL_JSON_OUTPUT_H
#define ZORVIK_TOOL_JSON_OUTPUT_H

#include <string>

#include "handles.h"
#include "tool.h"

// A JSON string: quotes, backslashes and control characters escaped; other
// characters, UTF-8 included, as they are.
std::string jsonString(const std::string& text);

// The array, with a line end; false after the error line has been printed.
bool nodesAsJson(Tool& tool, const std::string& name, const NodeList& nodes, std::string& out);

// A path that selects the node alone: /cmd[1]/item[2]/@id.
bool nodePath(Tool& tool, const std::string& name, void* node, std::string& out);

#endif
