// The XPath functions of the handle API: the adapter's selection delivered
// through the same path as the element lists, with "no match" as code 4; and
// the extension that evaluates expressions of any type.
#include <cstring>

#include "common_api.h"
#include "libZorvik/xpath_value.h"
#include "zorvik/zorvik.hpp"
#include "zorvik/zorvik_xpath_value.h"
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


unsigned int zorvikx_EvaluateXPath(void* document, void* element, const char* pXPath,
                                   unsigned int* pResultKind, char* pszValue,
                                   unsigned long valueBufSize, unsigned long* pValueLength) {
    if ((document == nullptr && element == nullptr) || pXPath == nullptr ||
        pResultKind == nullptr || pValueLength == nullptr) {
        ZV_LOG('e', 0,
               "Bad parameter. document[0x%p] element[0x%p] pXPath[0x%p] pResultKind[0x%p] "
               "pValueLength[0x%p]",
               document, element, static_cast<const void*>(pXPath),
               static_cast<void*>(pResultKind), static_cast<void*>(pValueLength));
        return zorvik::kBadParameter;
    }
    *pValueLength = 0;
    zorvik::adapter::XPathText value;
    const unsigned int evaluated = zorvik::adapter::evaluateXPathText(
        static_cast<CZorvik_DomDoc*>(document),
        element != nullptr ? nodeOf(element) : nullptr, pXPath, value);
    if (evaluated != zorvik::kOk) return evaluated;
    *pResultKind = value.kind;
    *pValueLength = value.text.size();
    if (pszValue == nullptr) return zorvik::kOk;
    if (valueBufSize < value.text.size() + 1) {
        ZV_LOG('e', 0, "bufSize is short. bufSize[%lu], srcBufSize[%lu]", valueBufSize,
               static_cast<unsigned long>(value.text.size() + 1));
        return zorvik::kBufferTooSmall;
    }
    std::memcpy(pszValue, value.text.data(), value.text.size());
    pszValue[value.text.size()] = '\0';
    return zorvik::kOk;
}
