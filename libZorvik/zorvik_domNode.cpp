// CZorvik_DomNode: the wrapper itself, its factory, and identity and
// navigation. Every node handed out carries one reference for the caller.
#include "zorvik/zorvik_domNode.hpp"

#include <new>
#include <optional>
#include <string>

#include "common_api.h"
#include "libZorvik/node_checks.h"
#include "libZorvik/zorvik_Util.h"
#include "engine/node.h"
#include "engine/node_array.h"
#include "libZorvik/xpath_selection.h"

using zorvik::engine::Kind;
using zorvik::engine::Node;
using zorvik::engine::NodeArray;
using zorvik::engine::Ref;

namespace {

// The node with one reference for the caller.
void* handOut(Node* node) {
    // The reference is added before the pointer leaves, and the caller gives it back through
    // ReleaseXMLNode or by handing the pointer to a wrapper, whose destructor releases it. The
    // void pointer must come from a Node*, because that is the type the receiving functions cast
    // it back to.
    node->retain();
    return node;
}

// The child-element list of a node, with or without a name to match.
unsigned int childElements(const Node* node, const std::string* name, void** pElementList) {
    // The Ref owns the list until leak() passes it to the caller, so an early return drops a
    // half-filled list and leaves *pElementList unwritten.
    Ref<NodeArray> list = NodeArray::make();
    if (!list) {
        ZV_LOG('e', 0, "create instance failed.");
        return zorvik::kFailed;
    }
    const size_t count = node->childCount();
    for (size_t i = 0; i < count; ++i) {
        Node* child = node->childAtIndex(i);
        // The kind is tested before the name is read, so only element names are compared, and in
        // full. With children text, "a", comment, "b", "a" and the name "a", the list receives the
        // nodes at indexes 1 and 4.
        if (child->kind() != Kind::Element) continue;
        if (name != nullptr && *child->name() != *name) continue;
        if (!list->append(child)) {
            ZV_LOG('e', 0, "create instance failed.");
            return zorvik::kFailed;
        }
    }
    *pElementList = list.leak();
    // A node without matching children is still a success: the caller gets an empty list, not a
    // null one.
    return zorvik::kOk;
}

// The nearest element sibling in one direction, stepping over every other kind.
Node* elementSibling(const Node* node, bool forward) {
    for (Node* sibling = forward ? node->nextSibling() : node->previousSibling();
         sibling != nullptr;
         sibling = forward ? sibling->nextSibling() : sibling->previousSibling()) {
        if (sibling->kind() == Kind::Element) return sibling;
    }
    return nullptr;
}

// The element sibling in one direction, with one reference for the caller.
void* handOutSibling(Node* node, bool forward, unsigned int* pErrCode) {
    if (!zorvik::adapter::hasNodeFor(pErrCode, node)) return nullptr;
    Node* sibling = elementSibling(node, forward);
    if (sibling == nullptr) {
        // Running out of siblings is the normal end of a walk, hence the debug level, yet the
        // caller sees kFailed and null just as for an error.
        ZV_LOG('d', 0, "element node notting.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    *pErrCode = zorvik::kOk;
    return handOut(sibling);
}

// The checks both child-element lists make before listing.
bool hasListAndNode(void** pElementList, const Node* node) {
    if (pElementList == nullptr) {
        ZV_LOG('e', 0, "pElementList is NULL.");
        return false;
    }
    if (node == nullptr) {
        ZV_LOG('e', 0, "m_pXMLNode is NULL.");
        return false;
    }
    return true;
}

}  // namespace

CZorvik_DomNode::CZorvik_DomNode() : m_pXMLNode(nullptr) {}

CZorvik_DomNode::~CZorvik_DomNode() {
    if (m_pXMLNode != nullptr) m_pXMLNode->release();
    m_pXMLNode = nullptr;
}

bool CZorvik_DomNode::InitializeWrapper(void* pNode) {
    if (pNode == nullptr) {
        ZV_LOG('e', 0, "pNode is NULL.");
        return false;
    }
    // No retain here: the wrapper takes over the reference that came with the pointer, and its
    // destructor releases it. A caller that still needs the node afterwards must hold a reference
    // of its own.
    m_pXMLNode = static_cast<Node*>(pNode);
    return true;
}

// Borrowed, unlike the nodes the navigation members return: no reference is added, so the caller
// must not release it on the wrapper's behalf.
void* CZorvik_DomNode::GetNodePtr() { return m_pXMLNode; }

bool CZorvik_DomNode::IsAttribute() const {
    return zorvik::engine::kindNumber(m_pXMLNode) == static_cast<int>(Kind::Attribute);
}

bool CZorvik_DomNode::HasCData() { return false; }

// Follows the size protocol of stringtocstr: for an element "cmd" a null buffer yields 3, and the
// fill then needs 4 bytes. A return of 0 is ambiguous, being both a failure and the document
// node's empty name, so callers must look at *pErrCode.
unsigned long CZorvik_DomNode::GetNodeName(char* buffer, unsigned long bufSize,
                                           unsigned int* pErrCode) {
    if (pErrCode == nullptr) {
        ZV_LOG('e', 0, "pErrCode is NULL.");
        return 0;
    }
    if (m_pXMLNode == nullptr) {
        ZV_LOG('e', 0, "m_pXMLNode is NULL.");
        *pErrCode = zorvik::kFailed;
        return 0;
    }
    std::string chosen;
    // Points either at the local text or at the node's own string, which spares a copy; null
    // stands for a name that could not be had.
    const std::string* name = &chosen;
    if (m_pXMLNode->kind() == Kind::Document) {
        // The document node's name is the empty text.
    } else if (m_pXMLNode->kind() == Kind::Namespace) {
        // Building the text can throw when memory runs out; the exception becomes a null name and
        // ends in the common failure below. A prefix "a" gives "xmlns:a".
        try {
            chosen = "xmlns:" + *m_pXMLNode->name();
        } catch (...) {
            name = nullptr;
        }
    } else {
        name = m_pXMLNode->name();
    }
    if (name == nullptr) {
        ZV_LOG('e', 0, "[NSXMLNode name] is failed.");
        *pErrCode = zorvik::kFailed;
        return 0;
    }
    unsigned int conversion = 0;
    const unsigned long length = Zorvik_Util::stringtocstr(name, buffer, bufSize, &conversion);
    // The error value decides, not the length, since an empty name converts correctly to length 0.
    // It starts at 0 because stringtocstr writes it on failure only.
    if (conversion != 0) {
        ZV_LOG('e', 0, "Convert NSString to C String failed.");
        *pErrCode = conversion;
        return 0;
    }
    *pErrCode = zorvik::kOk;
    return length;
}

unsigned int CZorvik_DomNode::GetChildElementNodesForName(const char* pElementName,
                                                          void** pElementList) {
    if (!hasListAndNode(pElementList, m_pXMLNode)) return zorvik::kFailed;
    // A null name converts to none and fails here; it does not mean "all elements".
    const std::optional<std::string> name = Zorvik_Util::cstrtostring(pElementName);
    if (!name) {
        ZV_LOG('e', 0, "Convert C String to NSString failed.");
        return zorvik::kFailed;
    }
    return childElements(m_pXMLNode, &*name, pElementList);
}

unsigned int CZorvik_DomNode::GetAllChildElementNodes(void** pElementList) {
    if (!hasListAndNode(pElementList, m_pXMLNode)) return zorvik::kFailed;
    // The null name switches the comparison off, so every element child is listed.
    return childElements(m_pXMLNode, nullptr, pElementList);
}

void* CZorvik_DomNode::GetFirstChildOnNode(unsigned int* pErrCode) {
    if (!zorvik::adapter::hasNodeFor(pErrCode, m_pXMLNode)) return nullptr;
    const size_t count = m_pXMLNode->childCount();
    for (size_t i = 0; i < count; ++i) {
        Node* child = m_pXMLNode->childAtIndex(i);
        if (child->kind() == Kind::Element) {
            *pErrCode = zorvik::kOk;
            return handOut(child);
        }
    }
    *pErrCode = zorvik::kFailed;
    return nullptr;
}

void* CZorvik_DomNode::GetLastChildOnNode(unsigned int* pErrCode) {
    if (!zorvik::adapter::hasNodeFor(pErrCode, m_pXMLNode)) return nullptr;
    // Counting down from the count itself: no children means no step at all.
    for (size_t i = m_pXMLNode->childCount(); i > 0; --i) {
        // With three children the indexes visited are 2, 1, 0; the unsigned counter never drops
        // below zero.
        Node* child = m_pXMLNode->childAtIndex(i - 1);
        if (child->kind() == Kind::Element) {
            *pErrCode = zorvik::kOk;
            return handOut(child);
        }
    }
    ZV_LOG('d', 0, "element node notting.");
    *pErrCode = zorvik::kFailed;
    return nullptr;
}

void* CZorvik_DomNode::GetPreviousSiblingNode(unsigned int* pErrCode) {
    return handOutSibling(m_pXMLNode, false, pErrCode);
}

void* CZorvik_DomNode::GetNextSiblingNode(unsigned int* pErrCode) {
    return handOutSibling(m_pXMLNode, true, pErrCode);
}

void* CZorvik_DomNode::GetParentOnNode(unsigned int* pErrCode) {
    if (!zorvik::adapter::hasNodeFor(pErrCode, m_pXMLNode)) return nullptr;
    // No filter by kind here, unlike the child and sibling members: for the root element this
    // hands out the document node.
    Node* parent = m_pXMLNode->parent();
    if (parent == nullptr) {
        ZV_LOG('d', 0, "[NSXMLElement parent] is failed.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    *pErrCode = zorvik::kOk;
    return handOut(parent);
}

namespace zorvik_domcomm {

// On success the wrapper owns the reference behind `pNode`. On null it was not taken over, so a
// caller that passed a node still has to release it.
CZorvik_DomNode* CreateZorvikDomNode(void* pNode) {
    CZorvik_DomNode* wrapper = new (std::nothrow) CZorvik_DomNode();
    if (wrapper == nullptr) {
        ZV_LOG('e', 0, "new CZorvik_DomNode() failed.");
        return nullptr;
    }
    if (!wrapper->InitializeWrapper(pNode)) {
        ZV_LOG('e', 0, "InitializeWrapper() failed.");
        // Initialization fails only for a null node, so the destructor finds nothing to release.
        delete wrapper;
        return nullptr;
    }
    return wrapper;
}

bool IsNodeType(int nodeType, void* pNode) {
    return zorvik::engine::kindNumber(static_cast<const Node*>(pNode)) == nodeType;
}

}  // namespace zorvik_domcomm

void ReleaseXMLNode(void* pNode) {
    // Gives back one reference from a handed-out node. Not for a node already passed to a wrapper,
    // which would then be released twice.
    if (pNode != nullptr) static_cast<Node*>(pNode)->release();
}

unsigned int CZorvik_DomNode::SelectNodesByXpath(const char* pXPath, void** pSearchedList) {
    if (pXPath == nullptr || pSearchedList == nullptr) {
        ZV_LOG('e', 0, "bad parameter. pXPath[%p] pSearchedList[%p]",
               static_cast<const void*>(pXPath), static_cast<void*>(pSearchedList));
        return zorvik::kFailed;
    }
    if (m_pXMLNode == nullptr) {
        ZV_LOG('e', 0, "m_pXMLNode is NULL.");
        return zorvik::kFailed;
    }
    return zorvik::adapter::selectNodesByXpath(*m_pXMLNode, zorvik::adapter::XPathContext::Node,
                                               pXPath, pSearchedList);
}
