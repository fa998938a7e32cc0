// CZorvik_DomNode: the text of a node and the attributes of an element.
#include <optional>
#include <string>

#include "common_api.h"
#include "zorvik/zorvik_domNode.hpp"
#include "libZorvik/node_checks.h"
#include "libZorvik/zorvik_Util.h"
#include "engine/node.h"
#include "engine/node_array.h"

using zorvik::adapter::isCarriedName;
using zorvik::adapter::isCarriedText;
using zorvik::adapter::isDocumentNode;
using zorvik::engine::Element;
using zorvik::engine::Kind;
using zorvik::engine::LeafNode;
using zorvik::engine::Node;
using zorvik::engine::NodeArray;
using zorvik::engine::Ref;

namespace {

// The text into the caller's buffer under the size protocol; on failure the
// record carries the conversion's code, which becomes the caller's.
unsigned long convertOut(std::string_view text, char* buffer, unsigned long bufSize,
                         unsigned int* pErrCode) {
    unsigned int conversion = 0;
    const unsigned long length = Zorvik_Util::stringtocstr(text, buffer, bufSize, &conversion);
    if (conversion != 0) {
        ZV_LOG('e', conversion, "Convert NSString to C String failed.");
        *pErrCode = conversion;
        return 0;
    }
    *pErrCode = zorvik::kOk;
    return length;
}

bool isAttributeOrNamespace(const Node* node) {
    const int kind = zorvik::engine::kindNumber(node);
    return kind == static_cast<int>(Kind::Attribute) || kind == static_cast<int>(Kind::Namespace);
}

// The element the attribute members work on: the document node, and every
// node that is not an element, is refused.
Element* elementOf(Node* node) {
    // Dereferences the node at once, so callers rule out null first; elementOfWrapped does that
    // for the attribute members.
    Element* element = node->asElement();
    if (element == nullptr) ZV_LOG('e', 0, "this node is not element.");
    return element;
}

// As elementOf, for a wrapper that may have no node yet.
Element* elementOfWrapped(Node* node) {
    if (node == nullptr) {
        ZV_LOG('e', 0, "m_pXMLNode is NULL.");
        return nullptr;
    }
    return elementOf(node);
}

}  // namespace

unsigned long CZorvik_DomNode::GetElementValueNode(char* buffer, unsigned long bufSize,
                                                   unsigned int* pErrCode) {
    if (!zorvik::adapter::hasNodeFor(pErrCode, m_pXMLNode)) return 0;
    std::string_view value;
    const size_t count = m_pXMLNode->childCount();
    for (size_t i = 0; i < count; ++i) {
        const Node* child = m_pXMLNode->childAtIndex(i);
        if (child->kind() == Kind::Text) {
            value = child->asLeaf()->value();
            break;
        }
    }
    return convertOut(value, buffer, bufSize, pErrCode);
}

unsigned long CZorvik_DomNode::GetElementTextNode(char* buffer, unsigned long bufSize,
                                                  unsigned int* pErrCode) {
    if (!zorvik::adapter::hasNodeFor(pErrCode, m_pXMLNode)) return 0;
    // The document node is turned away before its string value is asked for; other kinds of node,
    // attributes included, pass.
    if (isDocumentNode(m_pXMLNode)) {
        ZV_LOG('e', 0, "this node is not element.");
        *pErrCode = zorvik::kFailed;
        return 0;
    }
    std::string text;
    if (!m_pXMLNode->stringValue(text)) {
        ZV_LOG('e', 0, "[NSXMLNode stringValue] is failed.");
        *pErrCode = zorvik::kFailed;
        return 0;
    }
    return convertOut(text, buffer, bufSize, pErrCode);
}

unsigned int CZorvik_DomNode::SetElementValueNode(const char* pTextValue, int isCData) {
    if (pTextValue == nullptr) {
        ZV_LOG('e', 0, "pTextValue is NULL.");
        return 1;
    }
    if (m_pXMLNode == nullptr) {
        ZV_LOG('e', 0, "m_pXMLNode is NULL.");
        return 1;
    }
    const std::optional<std::string> text = Zorvik_Util::cstrtostring(pTextValue);
    if (!text) {
        ZV_LOG('e', 0, "Convert C String to NSString failed.");
        return 1;
    }
    if (!isCarriedText(*text)) return 1;
    if (isDocumentNode(m_pXMLNode)) {
        ZV_LOG('e', 0, "this node is not element.");
        return 1;
    }
    if (isCData != 0) {
        // Only an element takes a child.
        Element* element = elementOf(m_pXMLNode);
        if (element == nullptr) return 1;
        Ref<Node> section = zorvik::engine::newText(*text, true);
        if (!section) {
            ZV_LOG('e', 0, "[NSXMLElement initWithKind: options:] is failed.");
            return 1;
        }
        if (!element->addChild(section.get())) {
            ZV_LOG('e', 0, "[NSXMLElement addChild:] is failed.");
            return 1;
        }
        return 0;
    }
    if (!m_pXMLNode->setStringValue(*text)) {
        ZV_LOG('e', 0, "[NSXMLNode setStringValue:] is failed.");
        return 1;
    }
    return 0;
}

// The second argument is ignored: the replacement is always plain text, never a CDATA section.
unsigned int CZorvik_DomNode::ReplaceText(const char* pTextValue, int) {
    return SetElementValueNode(pTextValue, 0);
}

// Builds a new list with the attributes first and the namespace declarations after them. An
// element with neither gives an empty list and 0, not an error. The caller owns the list and
// either passes it to CZorvik_DomNodeList or frees it with ReleaseXMLNodeList.
unsigned int CZorvik_DomNode::GetAttributeNodes(void** pAttributeList) {
    if (pAttributeList == nullptr) {
        ZV_LOG('e', 0, "pAttributeList is NULL.");
        return 1;
    }
    const Element* element = elementOfWrapped(m_pXMLNode);
    if (element == nullptr) return 1;
    Ref<NodeArray> list = NodeArray::make();
    // Starts false when the list could not be made. The && chains below then stop before they
    // touch the null list, and one failed append likewise prevents all later ones. An entry of
    // another kind is skipped without counting as a failure.
    bool complete = static_cast<bool>(list);
    for (Node* attribute : element->attributes())
        complete = complete && (attribute->kind() != Kind::Attribute || list->append(attribute));
    for (Node* declaration : element->namespaces())
        complete =
            complete && (declaration->kind() != Kind::Namespace || list->append(declaration));
    // On this path the caller's pointer is left unwritten and the Ref frees the partly filled
    // list.
    if (!complete) {
        ZV_LOG('e', 0, "create instance failed.");
        return 1;
    }
    *pAttributeList = list.leak();
    return 0;
}

unsigned int CZorvik_DomNode::SetAttributeForNode(const char* pAttributeName,
                                                  const char* pAttributeValue) {
    if (pAttributeName == nullptr || pAttributeValue == nullptr) {
        ZV_LOG('e', 0, "bad parameter. pAttributeName[%p] pAttributeValue[%p]",
               static_cast<const void*>(pAttributeName), static_cast<const void*>(pAttributeValue));
        return 1;
    }
    Element* element = elementOfWrapped(m_pXMLNode);
    if (element == nullptr) return 1;
    const std::optional<std::string> name = Zorvik_Util::cstrtostring(pAttributeName);
    const std::optional<std::string> value = Zorvik_Util::cstrtostring(pAttributeValue);
    if (!name || !value) {
        ZV_LOG('e', 0, "Convert C String to NSString failed.");
        return 1;
    }
    if (!isCarriedText(*value)) return 1;
    Ref<Node> attribute;
    if (isCarriedName(*name)) attribute = zorvik::engine::attributeWithName(*name, *value);
    if (!attribute) {
        ZV_LOG('e', 0, "[NSXMLNode attributeWithName: stringValue:] is failed.");
        return 1;
    }
    if (!element->addAttribute(attribute.get())) {
        ZV_LOG('e', 0, "[NSXMLElement addAttribute:] is failed.");
        return 1;
    }
    return 0;
}

unsigned long CZorvik_DomNode::GetAttributeValueOnNode(char* buffer, unsigned long bufSize,
                                                       unsigned int* pErrCode) {
    if (pErrCode == nullptr) {
        ZV_LOG('e', 0, "pErrCode is NULL.");
        return 0;
    }
    if (m_pXMLNode == nullptr) {
        ZV_LOG('e', 0, "m_pXMLNode is NULL.");
        *pErrCode = 2;
        return 0;
    }
    if (!isAttributeOrNamespace(m_pXMLNode)) {
        ZV_LOG('e', 0, "this node is not attribute-node.");
        *pErrCode = zorvik::kFailed;
        return 0;
    }
    const std::string_view value = m_pXMLNode->asLeaf()->value();
    const unsigned long length = convertOut(value, buffer, bufSize, pErrCode);
    if (*pErrCode != 0) {
        // A failed read still tells the caller the size to offer.
        unsigned int ignored = 0;
        return Zorvik_Util::stringtocstr(value, nullptr, 0, &ignored);
    }
    return length;
}

// Limits the general setter to attribute and namespace nodes. The 0 matters: the CDATA route
// accepts elements only and would refuse them. A null value is caught in SetElementValueNode.
unsigned int CZorvik_DomNode::PutAttributeValueOnNode(const char* pAttributeValue) {
    if (!isAttributeOrNamespace(m_pXMLNode)) {
        ZV_LOG('e', 0, "this node is not Attribute.");
        return 1;
    }
    return SetElementValueNode(pAttributeValue, 0);
}

unsigned int CZorvik_DomNode::RemoveAttributeNode(const char* pAttributeName) {
    if (pAttributeName == nullptr) {
        ZV_LOG('e', 0, "pAttributeName is NULL.");
        return 1;
    }
    Element* element = elementOfWrapped(m_pXMLNode);
    if (element == nullptr) return 1;
    const std::optional<std::string> name = Zorvik_Util::cstrtostring(pAttributeName);
    if (!name) {
        ZV_LOG('e', 0, "Convert C String to NSString failed.");
        return 1;
    }
    // The outcome of the removal is not passed on: 0 means that the node is an element and the
    // name could be converted, not that such an attribute was present.
    element->removeAttributeForName(*name);
    return 0;
}
