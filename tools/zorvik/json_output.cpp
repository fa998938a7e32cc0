/*
 * Turns selected nodes into JSON text for the query command. nodesAsJson() reads the name, content
 * and path of a node and passes these strings through jsonString(), which does the quoting.
 * nodePath() builds the path from the node up to the root, asking the library at each element for
 * its position among siblings of the same name. Any step that fails ends the work with false, and
 * out may then hold an unfinished result.
 */
#include "json_output.h"

#include <cstdio>

#include "selection.h"
#include "zorvik/zorvik.hpp"

namespace {

// 1 + the number of preceding sibling elements of the same name.
bool positionAmongNamesakes(Tool& tool, const std::string& name, void* element,
                            const std::string& elementName, unsigned long& position) {
    // Single quotes can enclose the name because an XML name cannot contain one. name() compares
    // the name with its prefix, as it is written in the path.
    const std::string xpath = "preceding-sibling::*[name()='" + elementName + "']";
    unsigned long count = 0;
    tool.log.take();
    const unsigned int code = SelectNodesInElement(element, xpath.c_str(), nullptr, 0, &count);
    if (code != ZORVIK_OK && code != ZORVIK_NO_MATCH) {
        tool.failWithCode(name, "cannot find the element's place", code);
        return false;
    }
    // No match is the normal answer for a first element and gives 1; two earlier namesakes give 3.
    position = (code == ZORVIK_NO_MATCH ? 0 : count) + 1;
    return true;
}

}  // namespace

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", byte);
                out += escape;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

bool nodePath(Tool& tool, const std::string& name, void* node, std::string& out) {
    out.clear();
    std::string step;
    unsigned int code = 0;
    NodePtr parent;
    // The caller's node is only borrowed; parent owns the handles fetched on the way up, so the
    // caller's handle is not freed here.
    void* current = node;
    if (NodeIsAttribute(node)) {
        if (!attributeName(tool, name, node, step)) return false;
        out = "/@" + step;
        parent.reset(GetParentNode(node, &code));
        current = parent.get();
    }
    while (current != nullptr && !isDocumentNode(current)) {
        if (!elementName(tool, name, current, step)) return false;
        unsigned long position = 1;
        if (!positionAmongNamesakes(tool, name, current, step, position)) return false;
        // Steps are put in front: "/@id" grows to "/item[2]/@id" and then to
        // "/cmd[1]/item[2]/@id".
        out = "/" + step + "[" + std::to_string(position) + "]" + out;
        // The next handle is fetched while the current one is still alive; the move then frees the
        // old one.
        NodePtr up(GetParentNode(current, &code));
        parent = std::move(up);
        current = parent.get();
    }
    return true;
}

bool nodesAsJson(Tool& tool, const std::string& name, const NodeList& nodes, std::string& out) {
    out = "[";
    for (const NodePtr& node : nodes) {
        const bool attribute = NodeIsAttribute(node.get());
        std::string nodeName, text, path;
        const bool read = (attribute ? attributeName(tool, name, node.get(), nodeName)
                                     : elementName(tool, name, node.get(), nodeName)) &&
                          (attribute ? attributeValue(tool, name, node.get(), text)
                                     : elementText(tool, name, node.get(), text)) &&
                          nodePath(tool, name, node.get(), path);
        if (!read) return false;
        // Beyond the opening bracket there is text only after a first object, so the comma goes
        // between objects.
        if (out.size() > 1) out += ",";
        out += "\n  {\"kind\": " + jsonString(attribute ? "attribute" : "element") +
               ", \"name\": " + jsonString(nodeName) + ", \"path\": " + jsonString(path) + ", " +
               jsonString(attribute ? "value" : "text") + ": " + jsonString(text) + "}";
    }
    out += nodes.empty() ? "]\n" : "\n]\n";
    return true;
}
