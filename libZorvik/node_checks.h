// Checks that open many node members, with their records.
#ifndef ZORVIK_ADAPTER_NODE_CHECKS_H
#define ZORVIK_ADAPTER_NODE_CHECKS_H

#include <string>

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

// What an edit puts into the tree must be written and read back the same:
// text holds only characters XML can carry, and names are names as
// namespaces read them ("p:" is none). Otherwise a record names the reason
// and the result is false; the caller then refuses with code 1.
bool isCarriedText(const std::string& text);
bool isCarriedName(const std::string& name);
// The values of an XML declaration as XML 1.0 writes them: a version "1."
// and digits, an encoding name of letters, digits, '.', '_' and '-' that
// starts with a letter. Otherwise a record and false.
bool isDeclaredVersion(const std::string& version);
bool isDeclaredEncodingName(const std::string& encoding);

}  // namespace adapter
}  // namespace zorvik

#endif
