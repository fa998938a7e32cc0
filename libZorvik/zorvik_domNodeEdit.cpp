// CZorvik_DomNode: tree editing. What goes into the tree is a deep copy of
// the node given; each member checks everything before its first change, so
// a refused or failed call leaves the tree as it was.
#include <optional>
#include <string>

#include "common_api.h"
#include "zorvik/zorvik_domNode.hpp"
#include "libZorvik/node_checks.h"
#include "libZorvik/zorvik_Util.h"
#include "engine/node.h"

using zorvik::adapter::isCarriedName;
using zorvik::adapter::isCarriedText;
using zorvik::adapter::isDocumentNode;
using zorvik::adapter::isSelfOrAncestorOf;
using zorvik::engine::Element;
using zorvik::engine::Kind;
using zorvik::engine::Node;
using zorvik::engine::ParentNode;
using zorvik::engine::Ref;

namespace {

void fail(unsigned int* pErrCode) {
    if (pErrCode != nullptr) *pErrCode = zorvik::kFailed;
}

bool isElement(const Node* node) { return node != nullptr && node->kind() == Kind::Element; }

// Tree edits work between elements only: the document node (and an attribute
// or namespace node, which has no children) is refused.
bool refuseUnlessElements(const Node* parent, const Node* added, unsigned int* pErrCode) {
    if (isElement(parent) && (added == nullptr || isElement(added))) return false;
    ZV_LOG('e', 0, "this node is not element.");
    fail(pErrCode);
    return true;
}

// The child's position below `parent`: 0 for a wrapper without node, as the
// callers have always had it; none for a node below another parent.
std::optional<size_t> positionBelow(const Node* parent, const CZorvik_DomNode* pChild) {
    const Node* child = pChild->m_pXMLNode;
    if (child == nullptr) return 0;
    if (child->parent() != parent || child->kind() == Kind::Attribute ||
        child->kind() == Kind::Namespace)
        return std::nullopt;
    return child->index();
}

// The node the edit is given, after the checks every edit makes first: this
// wrapper has a node, and so has the given one (`nullMessage` otherwise).
Node* givenNode(const Node* self, const CZorvik_DomNode* pGiven, const char* nullMessage,
                unsigned int* pErrCode) {
    if (self == nullptr) {
        ZV_LOG('e', 0, "m_pXMLNode is NULL.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    if (pGiven->m_pXMLNode == nullptr) {
        ZV_LOG('e', 0, "%s", nullMessage);
        *pErrCode = zorvik::kFailed;
    }
    return pGiven->m_pXMLNode;
}

// The deep copy that goes into the tree in place of the given node.
Ref<Node> copyOfGiven(const Node* given, unsigned int* pErrCode) {
    Ref<Node> copy = given->copy();
    if (!copy) {
        ZV_LOG('e', 0, "[NSXMLNode copy] is failed.");
        *pErrCode = zorvik::kFailed;
    }
    return copy;
}

}  // namespace

void* CZorvik_DomNode::CreateElementOnNode(const char* elementName, const char* value,
                                           const char* nameSpaceURI, int isCData,
                                           unsigned int* pErrCode) {
    if (elementName == nullptr || pErrCode == nullptr) {
        ZV_LOG('e', 0, "bad parameter. elementName[%p] pErrCode[%p]",
               static_cast<const void*>(elementName), static_cast<void*>(pErrCode));
        fail(pErrCode);
        return nullptr;
    }
    if (m_pXMLNode == nullptr) {
        ZV_LOG('e', 0, "m_pXMLNode is NULL.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    if (refuseUnlessElements(m_pXMLNode, nullptr, pErrCode)) return nullptr;
    const std::optional<std::string> name = Zorvik_Util::cstrtostring(elementName);
    if (!name) {
        ZV_LOG('e', 0, "Convert C String to NSString failed.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    Ref<Node> declaration;
    const bool hasPrefix = name->find(':') != std::string::npos;
    if (!hasPrefix && nameSpaceURI != nullptr && nameSpaceURI[0] != '\0') {
        const std::optional<std::string> uri = Zorvik_Util::cstrtostring(nameSpaceURI);
        if (!uri) {
            ZV_LOG('e', 0, "Convert C String to NSString failed.");
            *pErrCode = zorvik::kFailed;
            return nullptr;
        }
        if (!isCarriedText(*uri)) {
            *pErrCode = zorvik::kFailed;
            return nullptr;
        }
        declaration = zorvik::engine::namespaceWithName("", *uri);
        if (!declaration) {
            ZV_LOG('e', 0, "[NSXMLNode namespaceWithName: stringValue:] is failed.");
            *pErrCode = zorvik::kFailed;
            return nullptr;
        }
    }
    Ref<Element> element;
    if (isCarriedName(*name)) element = zorvik::engine::elementWithName(*name);
    if (!element) {
        ZV_LOG('e', 0, "[NSXMLElement elementWithName:] is failed.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    if (declaration && !element->addNamespace(declaration.get())) {
        ZV_LOG('e', 0, "[NSXMLElement addNamespace:] is failed.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    if (value != nullptr) {
        const std::optional<std::string> text = Zorvik_Util::cstrtostring(value);
        if (!text) {
            ZV_LOG('e', 0, "Convert C String to NSString failed.");
            *pErrCode = zorvik::kFailed;
            return nullptr;
        }
        if (!isCarriedText(*text)) {
            *pErrCode = zorvik::kFailed;
            return nullptr;
        }
        if (isCData != 0) {
            Ref<Node> section = zorvik::engine::newText(*text, true);
            if (!section) {
                ZV_LOG('e', 0, "[NSXMLElement initWithKind: options:] is failed.");
                *pErrCode = zorvik::kFailed;
                return nullptr;
            }
            if (!element->addChild(section.get())) {
                ZV_LOG('e', 0, "[NSXMLElement addChild:] is failed.");
                *pErrCode = zorvik::kFailed;
                return nullptr;
            }
        } else if (!element->setStringValue(*text)) {
            ZV_LOG('e', 0, "[NSXMLNode setStringValue:] is failed.");
            *pErrCode = zorvik::kFailed;
            return nullptr;
        }
    }
    if (!m_pXMLNode->asParent()->addChild(element.get())) {
        ZV_LOG('e', 0, "[NSXMLElement addChild:] is failed.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    *pErrCode = zorvik::kOk;
    return static_cast<Node*>(element.leak());
}

void* CZorvik_DomNode::CloneNodeOnSameLevel(bool deep, unsigned int* pErrCode) {
    if (!zorvik::adapter::hasNodeFor(pErrCode, m_pXMLNode)) return nullptr;
    Node* parent = m_pXMLNode->parent();
    if (parent == nullptr) {
        ZV_LOG('e', 0, "[NSXMLElement parent] is failed.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    if (isDocumentNode(parent)) {
        ZV_LOG('e', 0, "[element parent] is RootNode.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    if (refuseUnlessElements(parent, m_pXMLNode, pErrCode)) return nullptr;
    Ref<Node> copy = m_pXMLNode->copy();
    if (!copy) {
        ZV_LOG('e', 0, "[NSXMLElement copy] is failed.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    if (!deep) {
        // From the end, so that no child moves while the copy empties.
        for (size_t i = copy->childCount(); i > 0; --i) copy->childAtIndex(i - 1)->detach();
    }
    if (!parent->asParent()->addChild(copy.get())) {
        ZV_LOG('e', 0, "[NSXMLElement addChild:] is failed.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    *pErrCode = zorvik::kOk;
    return copy.leak();
}

unsigned int CZorvik_DomNode::RemoveElementNode() {
    if (m_pXMLNode == nullptr) {
        ZV_LOG('e', 0, "m_pXMLNode is NULL.");
        return zorvik::kFailed;
    }
    if (isDocumentNode(m_pXMLNode)) {
        ZV_LOG('e', 0, "this node is not element.");
        return zorvik::kFailed;
    }
    m_pXMLNode->detach();
    return zorvik::kOk;
}

void* CZorvik_DomNode::AppendChildNode(CZorvik_DomNode* pAppend, unsigned int* pErrCode) {
    if (pAppend == nullptr || pErrCode == nullptr) {
        ZV_LOG('e', 0, "bad parameter. pAppend[%p] pErrCode[%p]", static_cast<void*>(pAppend),
               static_cast<void*>(pErrCode));
        fail(pErrCode);
        return nullptr;
    }
    Node* appended = givenNode(m_pXMLNode, pAppend, "pAppendNode is NULL.", pErrCode);
    if (appended == nullptr) return nullptr;
    if (refuseUnlessElements(m_pXMLNode, appended, pErrCode)) return nullptr;
    // Moving a node into itself would detach it with the copy inside.
    if (isSelfOrAncestorOf(appended, m_pXMLNode)) {
        ZV_LOG('e', 0, "pAppendNode is this node or its ancestor.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    Ref<Node> copy = copyOfGiven(appended, pErrCode);
    if (!copy) return nullptr;
    // The copy goes in before the given node leaves its place: a failed
    // insertion then costs nothing.
    if (!m_pXMLNode->asParent()->addChild(copy.get())) {
        ZV_LOG('e', 0, "[NSXMLElement addChild:] is failed.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    appended->detach();
    *pErrCode = zorvik::kOk;
    return copy.leak();
}

void* CZorvik_DomNode::ReplaceChildNode(CZorvik_DomNode* pReplace, CZorvik_DomNode* pChild,
                                        unsigned int* pErrCode) {
    if (pReplace == nullptr || pChild == nullptr || pErrCode == nullptr) {
        ZV_LOG('e', 0, "bad parameter. pReplace[%p] pChild[%p] pErrCode[%p]",
               static_cast<void*>(pReplace), static_cast<const void*>(pChild),
               static_cast<void*>(pErrCode));
        fail(pErrCode);
        return nullptr;
    }
    Node* replacing = givenNode(m_pXMLNode, pReplace, "pReplacedNode is NULL.", pErrCode);
    if (replacing == nullptr) return nullptr;
    // The root element may be replaced below the document node.
    if (isDocumentNode(replacing) || !isElement(replacing) ||
        (!isElement(m_pXMLNode) && !isDocumentNode(m_pXMLNode))) {
        ZV_LOG('e', 0, "this node is not element.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    if (isSelfOrAncestorOf(replacing, m_pXMLNode)) {
        ZV_LOG('e', 0, "pReplacedNode is this node or its ancestor.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    if (!positionBelow(m_pXMLNode, pChild)) {
        ZV_LOG('e', 0, "pChild is not a child of this node.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    Ref<Node> copy = copyOfGiven(replacing, pErrCode);
    if (!copy) return nullptr;
    // The copy takes the child's place first, and only then does the given
    // node leave its own: its leaving cannot shift the position, and a node
    // replacing itself leaves nothing to detach.
    if (!m_pXMLNode->asParent()->replaceChildAtIndex(*positionBelow(m_pXMLNode, pChild),
                                                     copy.get())) {
        ZV_LOG('e', 0, "[NSXMLElement replaceChildAtIndex: withNode:] is failed.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    replacing->detach();
    *pErrCode = zorvik::kOk;
    return copy.leak();
}

void* CZorvik_DomNode::InsertBeforeNode(CZorvik_DomNode* pInsert, CZorvik_DomNode* pChild,
                                        unsigned int* pErrCode) {
    if (pInsert == nullptr || pChild == nullptr || pErrCode == nullptr) {
        ZV_LOG('e', 0, "bad parameter. pInsert[%p] pChild[%p] pErrCode[%p]",
               static_cast<void*>(pInsert), static_cast<const void*>(pChild),
               static_cast<void*>(pErrCode));
        fail(pErrCode);
        return nullptr;
    }
    Node* inserted = givenNode(m_pXMLNode, pInsert, "pInsertNode is NULL.", pErrCode);
    if (inserted == nullptr) return nullptr;
    // Below the document node a second top-level element could never be
    // loaded back; a copy of the document belongs in no element.
    if (refuseUnlessElements(m_pXMLNode, inserted, pErrCode)) return nullptr;
    const std::optional<size_t> position = positionBelow(m_pXMLNode, pChild);
    if (!position) {
        ZV_LOG('e', 0, "pChild is not a child of this node.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    Ref<Node> copy = copyOfGiven(inserted, pErrCode);
    if (!copy) return nullptr;
    if (!m_pXMLNode->asParent()->insertChild(copy.get(), *position)) {
        ZV_LOG('e', 0, "[NSXMLElement insertChild: atIndex:] is failed.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    *pErrCode = zorvik::kOk;
    return copy.leak();
}

void CZorvik_DomNode::RemoveChildNode(void* pChildNode) {
    if (pChildNode == nullptr) {
        ZV_LOG('e', 0, "pChildNode is NULL.");
        return;
    }
    // That very node, never an equal-looking sibling.
    Node* child = static_cast<Node*>(pChildNode);
    ParentNode* parent = m_pXMLNode != nullptr ? m_pXMLNode->asParent() : nullptr;
    if (parent == nullptr || child->parent() != m_pXMLNode) return;
    if (child->kind() == Kind::Attribute || child->kind() == Kind::Namespace) return;
    parent->removeChildAtIndex(child->index());
}
