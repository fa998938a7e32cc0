// CZorvik_DomNodeList: an engine array of nodes, as the adapter's list
// operations return it, counted and read one node at a time.
#ifndef ZORVIK_DOMNODELIST_HPP
#define ZORVIK_DOMNODELIST_HPP

#include "zorvik/export.h"

namespace zorvik {
namespace engine {
class NodeArray;
}
}  // namespace zorvik

class ZORVIK_EXPORT CZorvik_DomNodeList {
public:
    CZorvik_DomNodeList();
    virtual ~CZorvik_DomNodeList();  // gives the array up
    CZorvik_DomNodeList(const CZorvik_DomNodeList&) = delete;
    CZorvik_DomNodeList& operator=(const CZorvik_DomNodeList&) = delete;

    // Takes over the caller's reference of the array; false for null.
    bool InitializeWrapper(void* pNodeList);
    unsigned long NodesCount(unsigned int* pErrCode);
    // The node at index with one reference for the caller, or null.
    void* GetNodeAtIndex(unsigned int index, unsigned int* pErrCode);

    zorvik::engine::NodeArray* m_pXMLNodeList;  // one reference, owned
};

// Gives up one reference of a bare engine array (never a CZorvik_DomNodeList);
// null is ignored.
ZORVIK_EXPORT void ReleaseXMLNodeList(void* pNodeList);

#endif
