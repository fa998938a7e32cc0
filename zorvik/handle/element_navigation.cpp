// The element navigation functions: thin checks around CZorvik_DomNode, each
// node found wrapped in a new element handle.
#include "common_api.h"
#include "zorvik/zorvik.hpp"
#include "zorvik/handle/handle_wrap.h"

using zorvik::handle::nodeOf;

namespace {

// Returns true when the caller must stop. The code is written only if there is a place for it, so
// a null pErrCode shows up in the log and the null or 0 result alone.
bool badArguments(const void* element, unsigned int* pErrCode) {
    if (element != nullptr && pErrCode != nullptr) return false;
    ZV_LOG('e', 0, "Bad parameter. element[0x%p] pErrCode[0x%p]", element,
           static_cast<void*>(pErrCode));
    if (pErrCode != nullptr) *pErrCode = zorvik::kBadParameter;
    return true;
}

// The node the adapter handed over, in a new handle; on failure its
// reference is given up.
void* wrap(void* node, unsigned int* pErrCode) {
    CZorvik_DomNode* handle = zorvik::handle::newHandleFor(node);
    if (handle == nullptr) {
        // newHandleFor leaves the reference with its caller on failure, so without this release
        // the node would leak.
        ReleaseXMLNode(node);
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    *pErrCode = zorvik::kOk;
    return handle;
}

}  // namespace

void* GetDocumentElement(void* document, unsigned int* pErrCode) {
    // Checked here rather than by badArguments, so that the log names the document.
    if (document == nullptr || pErrCode == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. document[0x%p] pErrCode[0x%p]", document,
               static_cast<void*>(pErrCode));
        if (pErrCode != nullptr) *pErrCode = zorvik::kBadParameter;
        return nullptr;
    }
    // This member takes no code pointer, so both outcomes are coded here: kFailed below, or
    // whatever wrap() sets.
    void* root = static_cast<CZorvik_DomDoc*>(document)->GetRootElemetNode();
    if (root == nullptr) {
        ZV_LOG('e', 0, "GetRootElemetNode() failed.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    return wrap(root, pErrCode);
}

void* GetFirstChild(void* element, unsigned int* pErrCode) {
    if (badArguments(element, pErrCode)) return nullptr;
    void* child = nodeOf(element)->GetFirstChildOnNode(pErrCode);
    // No child ends as kFailed whatever code the member wrote, and is logged as an error;
    // GetLastChild and the sibling functions keep the member's code instead.
    if (child == nullptr) {
        ZV_LOG('e', 0, "GetFirstChildOnNode() failed.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    return wrap(child, pErrCode);
}

// The adapter reports a missing last child or sibling itself, at level 'd'.
void* GetLastChild(const void* element, unsigned int* pErrCode) {
    if (badArguments(element, pErrCode)) return nullptr;
    void* child = nodeOf(element)->GetLastChildOnNode(pErrCode);
    // With no node found, *pErrCode stays as the member left it; wrap() sets it only when there is
    // a node to wrap.
    return child != nullptr ? wrap(child, pErrCode) : nullptr;
}

void* GetPreviousSibling(const void* element, unsigned int* pErrCode) {
    if (badArguments(element, pErrCode)) return nullptr;
    void* sibling = nodeOf(element)->GetPreviousSiblingNode(pErrCode);
    return sibling != nullptr ? wrap(sibling, pErrCode) : nullptr;
}

void* GetNextSibling(void* element, unsigned int* pErrCode) {
    if (badArguments(element, pErrCode)) return nullptr;
    void* sibling = nodeOf(element)->GetNextSiblingNode(pErrCode);
    return sibling != nullptr ? wrap(sibling, pErrCode) : nullptr;
}

void* GetParentNode(void* element, unsigned int* pErrCode) {
    if (badArguments(element, pErrCode)) return nullptr;
    void* parent = nodeOf(element)->GetParentOnNode(pErrCode);
    // Handled as in GetFirstChild: a null parent overrides the member's code with kFailed.
    if (parent == nullptr) {
        ZV_LOG('e', 0, "GetParentOnNode() failed.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    return wrap(parent, pErrCode);
}

unsigned long GetElementName(const void* element, char* buffer, unsigned long bufSize,
                             unsigned int* pErrCode) {
    if (badArguments(element, pErrCode)) return 0;
    // Only the handle and pErrCode are checked here; buffer and bufSize go to the member as given.
    // Attribute names come through here too, from GetAttributeName.
    return nodeOf(element)->GetNodeName(buffer, bufSize, pErrCode);
}

void DeleteNode(void* node) {
    if (node == nullptr) {
        ZV_LOG('d', 0, "Bad parameter. node[0x%p]", node);
        return;
    }
    // Ends the handle itself, so it must be one made with new, as the functions above return, and
    // must not be used afterwards.
    delete nodeOf(node);
}

// The pointer goes to ReleaseXMLNode as it is, without nodeOf: it is taken as an engine node, the
// kind wrap() releases, and not as a handle for DeleteNode.
void ReleaseNode(void* node) { ReleaseXMLNode(node); }

// A null node answers false, with no log line and no code to tell it from a real node that is no
// attribute.
bool NodeIsAttribute(void* node) { return node != nullptr && nodeOf(node)->IsAttribute(); }

bool NodeHasCData(void* node) { return node != nullptr && nodeOf(node)->HasCData(); }
