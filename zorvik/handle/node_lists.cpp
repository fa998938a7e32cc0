// The node-list and XPath functions: the adapter's engine array in a
// CZorvik_DomNodeList for the length of the call, copied into the caller's
// array as new element handles under the two-call size protocol.
#include <climits>
#include <new>

#include "common_api.h"
#include "zorvik/zorvik.hpp"
#include "zv_handle/handle_wrap.h"

using zorvik::handle::nodeOf;

namespace {

// The list wrapper that takes the array over, or null after the array is
// given up; a failed allocation is logged only where logAllocation says so.
CZorvik_DomNodeList* wrapList(void* list, bool logAllocation) {
    // The nothrow form turns a failed allocation into null, which the next test needs in order to
    // give the array back instead of leaving by an exception.
    CZorvik_DomNodeList* wrapper = new (std::nothrow) CZorvik_DomNodeList();
    if (wrapper == nullptr) {
        if (logAllocation) ZV_LOG('e', 0, "new CZorvik_DomNodeList() is failed.");
        ReleaseXMLNodeList(list);
        return nullptr;
    }
    if (!wrapper->InitializeWrapper(list)) {
        ZV_LOG('e', 0, "InitializeWrapper() is failed.");
        // The array is released apart from the wrapper, which counts on a failed InitializeWrapper
        // not having taken it over. After a success the caller deletes the wrapper alone and must
        // not release the array as well.
        delete wrapper;
        ReleaseXMLNodeList(list);
        return nullptr;
    }
    return wrapper;
}

// The shared tail of the three element-list functions: the adapter's code
// `fetched` and, when that is kOk, the list it made.
unsigned long deliverElementList(unsigned int fetched, void* list, void** pOutElements,
                                 unsigned long elementsBufSize, unsigned long* pCount,
                                 unsigned int* pErrCode, bool logAllocation) {
    *pErrCode = fetched;
    // A failed fetch is taken to have made no list, so nothing is released. The adapter's code
    // reaches the caller unchanged, with 0 for both counts.
    if (fetched != zorvik::kOk) {
        *pCount = 0;
        return 0;
    }
    CZorvik_DomNodeList* wrapper = wrapList(list, logAllocation);
    if (wrapper == nullptr) {
        *pErrCode = zorvik::kFailed;
        return 0;
    }
    // n is the full length of the list and is what the function returns, even when fewer handles
    // or none are stored. The number from the copying step is kept apart in stored.
    const unsigned long n = wrapper->NodesCount(pErrCode);
    if (*pErrCode != zorvik::kOk) {
        ZV_LOG('e', 0, "NodesCount() is failed.");
        delete wrapper;
        return 0;
    }
    unsigned long stored = 0;
    // A null array asks for the size only. For a list of 5: a null array returns 5 with *pCount 0
    // and kOk; room for 3 returns 5 with *pCount 5 and kBufferTooSmall, nothing stored; room for 5
    // returns 5 with *pCount 5 and kOk. If the third handle fails, the result is 5 with *pCount 2
    // and kFailed.
    if (pOutElements != nullptr)
        stored = readXMLNodeList(wrapper, pOutElements, elementsBufSize, pErrCode);
    // The wrapper lasts no longer than this call, but the handles stored do: each has taken over
    // its own node and now belongs to the caller.
    delete wrapper;
    *pCount = stored;
    return n;
}

// The shared tail of the two XPath functions. Unlike deliverElementList it returns the code and
// gives the count through pNumElements, which both callers set to 0 beforehand so that the early
// exits leave 0 there.
unsigned int selectionResult(unsigned int selected, void* list, const char* pXPath,
                             void** pOutElements, unsigned long elementsBufSize,
                             unsigned long* pNumElements) {
    if (selected != zorvik::kOk) return selected;
    CZorvik_DomNodeList* wrapper = wrapList(list, true);
    if (wrapper == nullptr) return zorvik::kFailed;
    unsigned int code = zorvik::kOk;
    unsigned long n = wrapper->NodesCount(&code);
    if (code != zorvik::kOk) {
        ZV_LOG('e', 0, "NodesCount() is failed.");
        delete wrapper;
        // A failed count is reported as kFailed whatever code the member gave, whereas
        // deliverElementList passes that code on.
        return zorvik::kFailed;
    }
    // An expression that matches nothing has a code of its own, kNoMatch, logged at 'd'. The
    // element-list functions treat an empty list as success: they return 0 with kOk.
    if (n == 0) {
        ZV_LOG('d', 0, "xpath nodes is not exist. [%s]", pXPath);
        delete wrapper;
        return zorvik::kNoMatch;
    }
    // Without an array n stays the number of matches, which answers a size query. With 4 matches
    // and room for 2, n is again 4 but code is kBufferTooSmall and the array is untouched.
    if (pOutElements != nullptr) n = readXMLNodeList(wrapper, pOutElements, elementsBufSize, &code);
    delete wrapper;
    *pNumElements = n;
    return code;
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

unsigned int SelectNodes(void* document, const char* pXPath, void** pOutElements,
                         unsigned long elementsBufSize, unsigned long* pNumElements) {
    if (document == nullptr || pXPath == nullptr || pNumElements == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. document[0x%p] pXPath[0x%p] pNumElements[0x%p]", document,
               static_cast<const void*>(pXPath), static_cast<void*>(pNumElements));
        return zorvik::kBadParameter;
    }
    *pNumElements = 0;
    void* list = nullptr;
    // The search is made through the document wrapper; SelectNodesInElement makes it through an
    // element's wrapper. From here on both share selectionResult.
    const unsigned int selected =
        static_cast<CZorvik_DomDoc*>(document)->SelectNodesByXpath(pXPath, &list);
    return selectionResult(selected, list, pXPath, pOutElements, elementsBufSize, pNumElements);
}

unsigned int SelectNodesInElement(void* element, const char* pXPath, void** pOutElements,
                                  unsigned long elementsBufSize, unsigned long* pNumElements) {
    if (element == nullptr || pXPath == nullptr || pNumElements == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. element[0x%p] pXPath[0x%p] pNumElements[0x%p]", element,
               static_cast<const void*>(pXPath), static_cast<void*>(pNumElements));
        // A refused call returns before *pNumElements is cleared, so the caller's variable keeps
        // its old value.
        return zorvik::kBadParameter;
    }
    *pNumElements = 0;
    void* list = nullptr;
    const unsigned int selected = nodeOf(element)->SelectNodesByXpath(pXPath, &list);
    return selectionResult(selected, list, pXPath, pOutElements, elementsBufSize, pNumElements);
}

// Takes the engine's own array, the kind wrapList receives, and not a CZorvik_DomNodeList; an
// array already taken over by a wrapper must not be passed here.
void ReleaseNodeList(void* list) { ReleaseXMLNodeList(list); }
