// The one path by which an adapter's engine array reaches a caller's array:
// wrapped in a CZorvik_DomNodeList for the length of the call, counted, and
// copied out as new element handles. Shared by the element-list and the
// XPath functions.
#ifndef ZORVIK_HANDLE_NODE_LIST_DELIVERY_H
#define ZORVIK_HANDLE_NODE_LIST_DELIVERY_H

#include <memory>

#include "zorvik/zorvik_domNodeList.hpp"

namespace zorvik {
namespace handle {

class NodeListDelivery {
public:
    // Takes the adapter's array over (it is released on every way out) and
    // counts it. False after the failure is logged; a failed allocation is
    // logged only where logAllocation says so. *pCountCode is the code of
    // the count (kFailed when the wrapper could not be made).
    bool open(void* list, bool logAllocation, unsigned int* pCountCode);
    unsigned long count() const { return count_; }
    // readXMLNodeList on the wrapped array: the handles stored, or the size
    // needed with kBufferTooSmall.
    unsigned long read(void** pOutElements, unsigned long elementsBufSize, unsigned int* pErrCode);

private:
    std::unique_ptr<CZorvik_DomNodeList> wrapper_;
    unsigned long count_ = 0;
};

}  // namespace handle
}  // namespace zorvik

#endif
