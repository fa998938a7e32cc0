// The XPath functions of the handle API: the adapter's selection delivered
// through the same path as the element lists, with "no match" as code 4.
#include "common_api.h"
#include "zorvik/zorvik.hpp"
#include "zorvik/handle/handle_wrap.h"
#include "zorvik/handle/node_list_delivery.h"

using zorvik::handle::nodeOf;

namespace {

unsigned int selectionResult(unsigned int selected, void* list, const char* pXPath,
                             void** pOutElements, unsigned long elementsBufSize,
                             unsigned long* pNumElements) {
    if (selected != zorvik::kOk) return selected;
    zorvik::handle::NodeListDelivery delivery;
    unsigned int code = zorvik::kOk;
    if (!delivery.open(list, true, &code)) return zorvik::kFailed;
    unsigned long n = delivery.count();
    if (n == 0) {
        ZV_LOG('d', 0, "xpath nodes is not exist. [%s]", pXPath);
        return zorvik::kNoMatch;
    }
    if (pOutElements != nullptr) n = delivery.read(pOutElements, elementsBufSize, &code);
    *pNumElements = n;
    return code;
}

}  // namespace

unsigned int SelectNodes(void* document, const char* pXPath, void** pOutElements,
                         unsigned long elementsBufSize, unsigned long* pNumElements) {
    if (document == nullptr || pXPath == nullptr || pNumElements == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. document[0x%p] pXPath[0x%p] pNumElements[0x%p]", document,
               static_cast<const void*>(pXPath), static_cast<void*>(pNumElements));
        return zorvik::kBadParameter;
    }
    *pNumElements = 0;
    void* list = nullptr;
    const unsigned int selected =
        static_cast<CZorvik_DomDoc*>(document)->SelectNodesByXpath(pXPath, &list);
    return selectionResult(selected, list, pXPath, pOutElements, elementsBufSize, pNumElements);
}

unsigned int SelectNodesInElement(void* element, const char* pXPath, void** pOutElements,
                                  unsigned long elementsBufSize, unsigned long* pNumElements) {
    if (element == nullptr || pXPath == nullptr || pNumElements == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. element[0x%p] pXPath[0x%p] pNumElements[0x%p]", element,
               static_cast<const void*>(pXPath), static_cast<void*>(pNumElements));
        return zorvik::kBadParameter;
    }
    *pNumElements = 0;
    void* list = nullptr;
    const unsigned int selected = nodeOf(element)->SelectNodesByXpath(pXPath, &list);
    return selectionResult(selected, list, pXPath, pOutElements, elementsBufSize, pNumElements);
}

