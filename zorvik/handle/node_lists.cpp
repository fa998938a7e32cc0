// The node-list functions: the adapter's engine array copied into the
// caller's array as new element handles under the two-call size protocol.
#include <climits>
#include <new>

#include "common_api.h"
#include "zorvik/zorvik.hpp"
#include "zorvik/handle/handle_wrap.h"
#include "zorvik/handle/node_list_delivery.h"

using zorvik::handle::nodeOf;

namespace {

// The shared tail of the three element-list functions: the adapter's code
// `fetched` and, when that is kOk, the list it made.
unsigned long deliverElementList(unsigned int fetched, void* list, void** pOutElements,
                                 unsigned long elementsBufSize, unsigned long* pCount,
                                 unsigned int* pErrCode, bool logAllocation) {
    *pErrCode = fetched;
    if (fetched != zorvik::kOk) {
        *pCount = 0;
        return 0;
    }
    zorvik::handle::NodeListDelivery delivery;
    if (!delivery.open(list, logAllocation, pErrCode)) return 0;
    unsigned long stored = 0;
    if (pOutElements != nullptr) stored = delivery.read(pOutElements, elementsBufSize, pErrCode);
    *pCount = stored;
    return delivery.count();
}

}  // namespace

// The result has two meanings, told apart by *pErrCode: with kBufferTooSmall it is the size needed
// and nothing was stored, otherwise it is the number of handles stored. The list stays the
// caller's to delete.
unsigned long readXMLNodeList(CZorvik_DomNodeList* nodeList, void** pOutElements,
                              unsigned long elementsBufSize, unsigned int* pErrCode) {
    if (nodeList == nullptr || pOutElements == nullptr || pErrCode == nullptr) {
        // The gap before "pErrCode" is an ideographic space (U+3000).
        ZV_LOG('e', 0,
               "bad parameter. nodeList[%p] pOutElements[%p]\xE3\x80\x80"
               "pErrCode[%p]",
               static_cast<void*>(nodeList), static_cast<void*>(pOutElements),
               static_cast<void*>(pErrCode));
        if (pErrCode != nullptr) *pErrCode = zorvik::kBadParameter;
        return 0;
    }
    *pErrCode = zorvik::kOk;
    const unsigned long n = nodeList->NodesCount(pErrCode);
    if (*pErrCode != zorvik::kOk) {
        ZV_LOG('e', 0, "NodesCount() failed.");
        return 0;
    }
    // Tested before the first handle is made, so a short array is refused whole and not filled in
    // part. An empty list passes even with a size of 0.
    if (n > elementsBufSize) {
        // Nothing is stored, so the caller has nothing to free.
        ZV_LOG('e', 0, "elementsBufSize is short. elementsBufSize[%lu] needSize[%lu]",
               elementsBufSize, n);
        *pErrCode = zorvik::kBufferTooSmall;
        return n;
    }
    unsigned long i = 0;
    // Each pass either stores a handle at i or leaves the loop, so after it i is the number of
    // entries filled, without gaps from index 0.
    for (; i < n; ++i) {
        unsigned int code = zorvik::kOk;
        // Indexes are 32-bit: a longer list is read as far as they reach.
        void* node =
            i <= UINT_MAX ? nodeList->GetNodeAtIndex(static_cast<unsigned int>(i), &code) : nullptr;
        // A null node is a failure even if the member reported kOk. This also ends the loop for an
        // index above UINT_MAX, where the member is not called and code is still kOk.
        if (node == nullptr) code = zorvik::kFailed;
        if (code != zorvik::kOk) {
            ZV_LOG('e', 0, "GetNodeAtIndex() failed.");
            break;
        }
        CZorvik_DomNode* handle = new (std::nothrow) CZorvik_DomNode();
        if (handle == nullptr) {
            ZV_LOG('e', 0, "new CZorvik_DomNode() failed.");
            // The node's reference is ours until a handle has taken it over, so both failures
            // below GetNodeAtIndex must release it or it would leak.
            ReleaseXMLNode(node);
            break;
        }
        if (!handle->InitializeWrapper(node)) {
            ZV_LOG('e', 0, "InitializeWrapper() failed.");
            // The handle never took the node over, so deleting it does not replace the release of
            // the node that follows.
            delete handle;
            ReleaseXMLNode(node);
            break;
        }
        pOutElements[i] = handle;
    }
    *pErrCode = i == n ? zorvik::kOk : zorvik::kFailed;
    // Handles stored before a failure are not undone. If the third of 5 fails, the result is 2
    // with kFailed, and the caller has entries 0 and 1 to delete with DeleteNode.
    return i;
}

unsigned long GetElementsByElementName(void* element, const char* pElementName, void** pOutElements,
                                       unsigned long elementsBufSize,
                                       unsigned long* pReadedNumElements, unsigned int* pErrCode) {
    // pOutElements is left out of the check on purpose of the protocol: null there is a valid
    // request for the count.
    if (element == nullptr || pElementName == nullptr || pReadedNumElements == nullptr ||
        pErrCode == nullptr) {
        ZV_LOG('e', 0,
               "Bad parameter. element[0x%p] pElementName[0x%p] pReadedNumElements[0x%p] "
               "pErrCode[0x%p]",
               element, static_cast<const void*>(pElementName),
               static_cast<void*>(pReadedNumElements), static_cast<void*>(pErrCode));
        if (pErrCode != nullptr) *pErrCode = zorvik::kBadParameter;
        return 0;
    }
    void* list = nullptr;
    const unsigned int fetched = nodeOf(element)->GetChildElementNodesForName(pElementName, &list);
    // With false, a failed allocation of the list wrapper is not logged for this function; the
    // caller still gets kFailed. GetAllChildElements and GetAttributes pass true.
    return deliverElementList(fetched, list, pOutElements, elementsBufSize, pReadedNumElements,
                              pErrCode, false);
}

unsigned long GetAllChildElements(void* element, void** pOutElements, unsigned long elementsBufSize,
                                  unsigned long* pReadedNumElements, unsigned int* pErrCode) {
    if (element == nullptr || pReadedNumElements == nullptr || pErrCode == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. element[0x%p] pReadedNumElements[0x%p] pErrCode[0x%p]",
               element, static_cast<void*>(pReadedNumElements), static_cast<void*>(pErrCode));
        if (pErrCode != nullptr) *pErrCode = zorvik::kBadParameter;
        return 0;
    }
    void* list = nullptr;
    const unsigned int fetched = nodeOf(element)->GetAllChildElementNodes(&list);
    return deliverElementList(fetched, list, pOutElements, elementsBufSize, pReadedNumElements,
                              pErrCode, true);
}

unsigned long GetAttributes(void* element, void** pOutElements, unsigned long elementsBufSize,
                            unsigned long* pNumAttribute, unsigned int* pErrCode) {
    if (element == nullptr || pNumAttribute == nullptr || pErrCode == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. element[0x%p] pNumAttribute[0x%p] pErrCode[0x%p]", element,
               static_cast<void*>(pNumAttribute), static_cast<void*>(pErrCode));
        if (pErrCode != nullptr) *pErrCode = zorvik::kBadParameter;
        return 0;
    }
    void* list = nullptr;
    // Attributes come back as the same kind of handle as elements, so the shared tail serves them
    // too and DeleteNode frees them.
    const unsigned int fetched = nodeOf(element)->GetAttributeNodes(&list);
    return deliverElementList(fetched, list, pOutElements, elementsBufSize, pNumAttribute, pErrCode,
                              true);
}

// Takes the engine's own array, the kind wrapList receives, and not a CZorvik_DomNodeList; an
// array already taken over by a wrapper must not be passed here.
void ReleaseNodeList(void* list) { ReleaseXMLNodeList(list); }
