// CZvTraverser: construction, destruction, the shared last error, the node
// kind tests and reading the node's name and value.
#include <cstdlib>

#include "common_api.h"
#include "zorvik/zorvik.hpp"
#include "zorvik/zv_traverser.hpp"
#include "zorvik/traverser/node_text.h"

// A new cursor starts as a list of one: it is its own head and has no next.
CZvTraverser::CZvTraverser(CZvDocument& owner, void* pNode)
    : m_node(pNode), m_owner(owner), m_head(this), m_next(nullptr) {}

CZvTraverser::~CZvTraverser() {
    // Records handed out by read() belong to this cursor, so pointers to them dangle once it is
    // destroyed.
    for (zvnodeinfo_t* info : m_infos) free_nodeinfo(info);
    m_infos.clear();
    DeleteNode(m_node);
    m_node = nullptr;
}

// The code is stored in the document, so cursors of one document overwrite each other's last
// error.
void CZvTraverser::setLastError(unsigned int code) { m_owner.setLastError(code); }

bool CZvTraverser::isAttribute() const { return NodeIsAttribute(m_node); }

bool CZvTraverser::hasCData() const {
    if (isAttribute()) return false;
    return NodeHasCData(m_node);
}

unsigned int CZvTraverser::getName(std::string* pName) {
    const unsigned int code =
        retrieveNodeKeyValue(isAttribute() ? GetAttributeName : GetElementName, m_node, pName);
    // The caller gets a plain 1; the detailed code is found only in the last error.
    if (code != 0) {
        setLastError(code);
        return 1;
    }
    return 0;
}

unsigned int CZvTraverser::getValue(std::string* pValue) {
    const unsigned int code =
        retrieveNodeKeyValue(isAttribute() ? GetAttributeValue : GetElementValue, m_node, pValue);
    if (code != 0) {
        setLastError(code);
        return 1;
    }
    return 0;
}
