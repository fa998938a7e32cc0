/*
 * Replays a finished libxml2 tree as calls on the builder. importTree follows the tree's own links
 * and hands each node it visits to importNode, which sends the calls for that node alone.
 * Namespaces and attributes go out right after their element's start, because the builder puts
 * them on the element just started. The matching end comes from the walk, once the children are
 * done.
 */
#include "engine/tree_import.h"

#include <cstring>

#include "engine/streaming_build.h"

namespace zorvik {
namespace engine {

namespace {

const char* chars(const xmlChar* text) {
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// Joins the attribute's text children; children of other kinds add nothing, and an attribute
// without children gives an empty string.
std::string attributeValue(const xmlAttr& attribute) {
    std::string value;
    for (const xmlNode* part = attribute.children; part != nullptr; part = part->next) {
        if (part->type == XML_TEXT_NODE) value += chars(part->content);
    }
    return value;
}

void importNode(const xmlNode& node, TreeBuilder& builder) {
    switch (node.type) {
    case XML_ELEMENT_NODE:
        builder.startElement(
            qualifiedName(node.ns != nullptr ? node.ns->prefix : nullptr, node.name));
        for (const xmlNs* declaration = node.nsDef; declaration != nullptr;
             declaration = declaration->next) {
            if (streaming::isDeclarablePrefix(declaration->prefix))
                builder.addNamespace(chars(declaration->prefix), chars(declaration->href));
        }
        for (const xmlAttr* attribute = node.properties; attribute != nullptr;
             attribute = attribute->next)
            builder.addAttribute(
                qualifiedName(attribute->ns != nullptr ? attribute->ns->prefix : nullptr,
                              attribute->name),
                attributeValue(*attribute));
        break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE: {
        const char* text = chars(node.content);
        const size_t length = std::strlen(text);
        // The mark counts only while it equals the node's present length. If 3 blanks were marked
        // and joined text made the content 10 bytes long, the node goes in as ordinary text and
        // cannot be dropped as indentation.
        if (node.type == XML_TEXT_NODE && node._private != nullptr &&
            *static_cast<const size_t*>(node._private) == length)
            builder.blankText(text, length);
        else
            builder.text(text, length, node.type == XML_CDATA_SECTION_NODE);
        break;
    }
    case XML_COMMENT_NODE: builder.comment(chars(node.content)); break;
    case XML_PI_NODE: builder.processingInstruction(chars(node.name), chars(node.content)); break;
    default:  // the DTD, entity references
        break;
    }
}

}  // namespace

std::string qualifiedName(const xmlChar* prefix, const xmlChar* local) {
    const char* localName = chars(local);
    const size_t localLength = std::strlen(localName);
    if (prefix == nullptr) return std::string(localName, localLength);
    const char* prefixName = chars(prefix);
    const size_t prefixLength = std::strlen(prefixName);
    std::string name;
    name.reserve(prefixLength + 1 + localLength);
    return name.append(prefixName, prefixLength).append(1, ':').append(localName, localLength);
}

void importTree(const xmlDoc& document, TreeBuilder& builder) {
    // Used only to compare with parent links, never read as a node.
    const xmlNode* const top = reinterpret_cast<const xmlNode*>(&document);
    const xmlNode* node = document.children;
    while (node != nullptr) {
        importNode(*node, builder);
        // Only elements are descended into, so whatever hangs below a DTD or an entity reference
        // stays out.
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        // Climbs until a sibling is found, ending each element it leaves; a childless element gets
        // its end here too. In <a><b/></a>, b ends, then a, and the document as parent stops the
        // walk.
        while (node != nullptr) {
            if (node->type == XML_ELEMENT_NODE) builder.endElement();
            if (node->next != nullptr) {
                node = node->next;
                break;
            }
            node = node->parent != top ? node->parent : nullptr;
        }
    }
}

}  // namespace engine
}  // namespace zorvik
