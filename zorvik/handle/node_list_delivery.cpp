/*
 * Delivers an engine node list in two steps: open() wraps and counts it, then read() fills the
 * caller's array from that wrapper, so read() needs an open() that returned true.
 */
#include "zorvik/handle/node_list_delivery.h"

#include <new>

#include "common_api.h"
#include "zorvik/zorvik.hpp"

namespace zorvik {
namespace handle {

bool NodeListDelivery::open(void* list, bool logAllocation, unsigned int* pCountCode) {
    *pCountCode = kFailed;
    wrapper_.reset(new (std::nothrow) CZorvik_DomNodeList());
    if (!wrapper_) {
        if (logAllocation) ZV_LOG('e', 0, "new CZorvik_DomNodeList() is failed.");
        ReleaseXMLNodeList(list);
        return false;
    }
    if (!wrapper_->InitializeWrapper(list)) {
        ZV_LOG('e', 0, "InitializeWrapper() is failed.");
        wrapper_.reset();
        // The wrapper did not take the list, so it is released here.
        ReleaseXMLNodeList(list);
        return false;
    }
    *pCountCode = kOk;
    count_ = wrapper_->NodesCount(pCountCode);
    // No release here: the wrapper was initialized with the list and stays in wrapper_.
    if (*pCountCode != kOk) {
        ZV_LOG('e', 0, "NodesCount() is failed.");
        return false;
    }
    return true;
}

unsigned long NodeListDelivery::read(void** pOutElements, unsigned long elementsBufSize,
                                     unsigned int* pErrCode) {
    return readXMLNodeList(wrapper_.get(), pOutElements, elementsBufSize, pErrCode);
}

}  // namespace handle
}  // namespace zorvik
