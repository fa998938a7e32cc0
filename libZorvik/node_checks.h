// Checks that open many node members, with their records.
#ifndef ZORVIK_ADAPTER_NODE_CHECKS_H
#define ZORVIK_ADAPTER_NODE_CHECKS_H

#include "engine/node.h"

namespace zorvik {
namespace adapter {

// A code pointer and a node to work on: false after "pErrCode is NULL." (no
// code written) or "m_pXMLNode is NULL." (code 1).
bool hasNodeFor(unsigned int* pErrCode, const engine::Node* node);

// Whether the node is the document node or the node would be held by itself
// when put below `parent`: the node is `parent` or one of its ancestors.
bool isDocumentNode(const engine::Node* node);
bool isSelfOrAncestorOf(const engine::Node* node, const engine::Node* parent);

}  // namespace adapter
}  // namespace zorvik

#endif
