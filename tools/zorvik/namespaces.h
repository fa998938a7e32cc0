// Namespace prefixes for XPath expressions (-N PREFIX=URI, as other XML
// tools have them) and the declarations an element printed on its own needs.
#ifndef ZORVIK_TOOL_NAMESPACES_H
#define ZORVIK_TOOL_NAMESPACES_H

#include <string>
#include <vector>

#include "tool.h"

namespace CLI {
class App;
}

// Adds the repeatable -N PREFIX=URI option; a malformed binding is wrong usage.
void addNamespaceOption(CLI::App* sub, std::vector<std::string>& bindings);
// Binds the prefixes for the document's later XPath evaluations; false after
// the error line has been printed.
bool bindNamespaces(Tool& tool, const std::string& name, void* document,
                    const std::vector<std::string>& bindings);

// The element's XML text (as the library writes it, without the
// declarations of its ancestors) with the namespace declarations in scope
// at the element added to its start tag, so that it stands on its own.
bool withNamespacesInScope(Tool& tool, const std::string& name, void* element, std::string& xml);

#endif
