// The element editing functions: each wraps the node the member put into the
// tree in a new handle, and takes that very node out again when it cannot.
#include "common_api.h"
#include "zorvik/zorvik.hpp"
#include "zorvik/handle/handle_wrap.h"

using zorvik::handle::nodeOf;

namespace {

// The added node in a new handle. When no handle can be made, `undo` takes
// the node out of the tree again before its reference is given up.
template <typename Undo>
void* wrapAdded(void* added, unsigned int* pErrCode, Undo undo) {
    CZorvik_DomNode* handle = zorvik::handle::newHandleFor(added);
    if (handle == nullptr) {
        undo(added);
        ReleaseXMLNode(added);
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    *pErrCode = zorvik::kOk;
    return handle;
}

// The undo of an insertion below `element`: that node, found by identity.
auto removeFrom(void* element) {
    return [element](void* added) { nodeOf(element)->RemoveChildNode(added); };
}

}  // namespace

void* CreateElement(void* element, const char* pElementName, const char* pNamespaceURI,
                    unsigned int* pErrCode) {
    if (element == nullptr || pElementName == nullptr || pErrCode == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. element[0x%p] pElementName[0x%p] pErrCode[0x%p]", element,
               static_cast<const void*>(pElementName), static_cast<void*>(pErrCode));
        if (pErrCode != nullptr) *pErrCode = zorvik::kBadParameter;
        return nullptr;
    }
    return CreateElementWithValue(element, pElementName, nullptr, pNamespaceURI, 0, pErrCode);
}

void* CreateElementWithValue(void* element, const char* pElementName, const char* pValue,
                             const char* pNamespaceURI, int isCData, unsigned int* pErrCode) {
    if (element == nullptr || pElementName == nullptr || pErrCode == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. element[0x%p] pElementName[0x%p] pErrCode[0x%p]", element,
               static_cast<const void*>(pElementName), static_cast<void*>(pErrCode));
        if (pErrCode != nullptr) *pErrCode = zorvik::kBadParameter;
        return nullptr;
    }
    void* created = nodeOf(element)->CreateElementOnNode(pElementName, pValue, pNamespaceURI,
                                                         isCData, pErrCode);
    if (created == nullptr) {
        ZV_LOG('e', 0, "CreateElementOnNode() is failed.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    return wrapAdded(created, pErrCode, removeFrom(element));
}

void* CloneElement(void* element, int deep, unsigned int* pErrCode) {
    if (element == nullptr || pErrCode == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. element[0x%p] pErrCode[0x%p]", element,
               static_cast<void*>(pErrCode));
        if (pErrCode != nullptr) *pErrCode = zorvik::kBadParameter;
        return nullptr;
    }
    void* copy = nodeOf(element)->CloneNodeOnSameLevel(deep == 1, pErrCode);
    if (copy == nullptr) {
        ZV_LOG('e', 0, "CloneNodeOnSameLevel() failed.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    // The copy went to the end of the element's parent; a wrapper on the
    // stack (no allocation) takes it out of there.
    return wrapAdded(copy, pErrCode, [](void* added) {
        CZorvik_DomNode undo;
        if (undo.InitializeWrapper(added)) {
            undo.RemoveElementNode();
            undo.m_pXMLNode = nullptr;  // the caller gives the reference up
        }
    });
}

void* AppendChild(void* element, void* pAppend, unsigned int* pErrCode) {
    if (element == nullptr || pAppend == nullptr || pErrCode == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. element[0x%p] pAppend[0x%p] pErrCode[0x%p]", element,
               pAppend, static_cast<void*>(pErrCode));
        if (pErrCode != nullptr) *pErrCode = zorvik::kBadParameter;
        return nullptr;
    }
    void* copy = nodeOf(element)->AppendChildNode(nodeOf(pAppend), pErrCode);
    if (copy == nullptr) {
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    return wrapAdded(copy, pErrCode, removeFrom(element));
}

unsigned int RemoveElement(void* targetElement) {
    if (targetElement == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. targetElement[0x%p]", targetElement);
        return zorvik::kBadParameter;
    }
    return nodeOf(targetElement)->RemoveElementNode();
}

void* ReplaceChild(void* element, void* replaceElement, void* childElement,
                   unsigned int* pErrCode) {
    if (element == nullptr || replaceElement == nullptr || childElement == nullptr ||
        pErrCode == nullptr) {
        ZV_LOG('e', 0,
               "Bad parameter. element[0x%p] replaceElement[0x%p] childElement[0x%p] "
               "pErrCode[0x%p]",
               element, replaceElement, childElement, static_cast<void*>(pErrCode));
        if (pErrCode != nullptr) *pErrCode = zorvik::kBadParameter;
        return nullptr;
    }
    unsigned int code = 0;
    void* copy =
        nodeOf(element)->ReplaceChildNode(nodeOf(replaceElement), nodeOf(childElement), &code);
    if (copy == nullptr || code != 0) {
        ZV_LOG('e', code, "ReplaceChildNode() failed.");
        if (copy != nullptr) ReleaseXMLNode(copy);
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    // The replaced child cannot be put back (the tree only ever takes
    // copies): the copy stays in its place.
    return wrapAdded(copy, pErrCode, [](void*) {});
}

void* InsertBefore(void* element, void* insertElement, const void* childElement,
                   unsigned int* pErrCode) {
    if (element == nullptr || insertElement == nullptr || childElement == nullptr ||
        pErrCode == nullptr) {
        ZV_LOG('e', 0,
               "Bad parameter. element[0x%p] insertElement[0x%p] childElement[0x%p] "
               "pErrCode[0x%p]",
               element, insertElement, childElement, static_cast<void*>(pErrCode));
        if (pErrCode != nullptr) *pErrCode = zorvik::kBadParameter;
        return nullptr;
    }
    unsigned int code = 0;
    void* copy =
        nodeOf(element)->InsertBeforeNode(nodeOf(insertElement), nodeOf(childElement), &code);
    if (copy == nullptr || code != 0) {
        ZV_LOG('e', code, "InsertBeforeNode() failed.");
        if (copy != nullptr) ReleaseXMLNode(copy);
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    return wrapAdded(copy, pErrCode, removeFrom(element));
}
