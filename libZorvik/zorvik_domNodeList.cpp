// CZorvik_DomNodeList: an engine array taken over for counting and reading.
#include "zorvik/zorvik_domNodeList.hpp"

#include "common_api.h"
#include "engine/node.h"
#include "engine/node_array.h"

using zorvik::engine::Node;
using zorvik::engine::NodeArray;

// The wrapper starts without a list, and the reading members report a failure until
// InitializeWrapper has supplied one.
CZorvik_DomNodeList::CZorvik_DomNodeList() : m_pXMLNodeList(nullptr) {}

CZorvik_DomNodeList::~CZorvik_DomNodeList() {
    if (m_pXMLNodeList != nullptr) m_pXMLNodeList->release();
}

bool CZorvik_DomNodeList::InitializeWrapper(void* pNodeList) {
    if (pNodeList == nullptr) {
        ZV_LOG('e', 0, "pNodeList is NULL.");
        return false;
    }
    // No retain here: the caller's reference passes to this object and the destructor gives it
    // back. A caller that also passes the same reference to ReleaseXMLNodeList would release it
    // twice.
    m_pXMLNodeList = static_cast<NodeArray*>(pNodeList);
    return true;
}

unsigned long CZorvik_DomNodeList::NodesCount(unsigned int* pErrCode) {
    if (pErrCode == nullptr) {
        ZV_LOG('e', 0, "pErrCode is NULL.");
        return 0;
    }
    if (m_pXMLNodeList == nullptr) {
        ZV_LOG('e', 0, "m_pXMLNodeList is NULL.");
        *pErrCode = zorvik::kFailed;
        return 0;
    }
    *pErrCode = zorvik::kOk;
    // An empty list also gives 0, so only the error code tells it from a failure.
    return static_cast<unsigned long>(m_pXMLNodeList->count());
}

void* CZorvik_DomNodeList::GetNodeAtIndex(unsigned int index, unsigned int* pErrCode) {
    if (pErrCode == nullptr) {
        ZV_LOG('e', 0, "pErrCode is NULL.");
        return nullptr;
    }
    if (m_pXMLNodeList == nullptr) {
        ZV_LOG('e', 0, "m_pXMLNodeList is NULL.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    Node* node = m_pXMLNodeList->at(index);
    if (node == nullptr) {
        ZV_LOG('e', 0, "Invalid parameter index.");
        *pErrCode = zorvik::kFailed;
        return nullptr;
    }
    // The caller gets a reference of its own, which it must release; the node then stays valid
    // even after this list is gone.
    node->retain();
    *pErrCode = zorvik::kOk;
    return node;
}

// For a list that was never handed to a wrapper, such as the one GetAttributeNodes gives out; null
// is ignored.
void ReleaseXMLNodeList(void* pNodeList) {
    if (pNodeList != nullptr) static_cast<NodeArray*>(pNodeList)->release();
}
