/// \file zorvik/zorvik_domNodeList.hpp
/// \brief CZorvik_DomNodeList: an engine array of nodes, as the adapter's list
/// operations return it, counted and read one node at a time.
#ifndef ZORVIK_DOMNODELIST_HPP
#define ZORVIK_DOMNODELIST_HPP

#include "zorvik/export.h"

namespace zorvik {
namespace engine {
class NodeArray;
}
}  // namespace zorvik

/// A list wrapper that owns one engine array of nodes.
class ZORVIK_EXPORT CZorvik_DomNodeList {
public:
    /// An empty wrapper.
    CZorvik_DomNodeList();
    /// Gives the array up; the nodes live on while others hold them.
    virtual ~CZorvik_DomNodeList();
    CZorvik_DomNodeList(const CZorvik_DomNodeList&) = delete;
    CZorvik_DomNodeList& operator=(const CZorvik_DomNodeList&) = delete;

    /// Takes over the caller's reference of the array.
    /// \param pNodeList an engine array
    /// \return false for null (the caller still owns the array then).
    bool InitializeWrapper(void* pNodeList);
    /// The number of nodes.
    /// \param pErrCode out: ::ZORVIK_OK or ::ZORVIK_FAILED
    /// \return the number.
    unsigned long NodesCount(unsigned int* pErrCode);
    /// The node at an index.
    /// \param index from 0
    /// \param pErrCode out: ::ZORVIK_OK or ::ZORVIK_FAILED
    /// \return the engine node with one reference for the caller (ReleaseXMLNode()), or null.
    void* GetNodeAtIndex(unsigned int index, unsigned int* pErrCode);

    zorvik::engine::NodeArray* m_pXMLNodeList;  ///< one reference, owned
};

/// Gives up one reference of a bare engine array (never of a CZorvik_DomNodeList).
/// \param pNodeList the array; null is ignored
ZORVIK_EXPORT void ReleaseXMLNodeList(void* pNodeList);

#endif
