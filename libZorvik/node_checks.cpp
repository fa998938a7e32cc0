#include "libZorvik/node_checks.h"

#include "common_api.h"

namespace zorvik {
namespace adapter {

bool hasNodeFor(unsigned int* pErrCode, const engine::Node* node) {
    if (pErrCode == nullptr) {
        ZV_LOG('e', 0, "pErrCode is NULL.");
        return false;
    }
    if (node == nullptr) {
        ZV_LOG('e', 0, "m_pXMLNode is NULL.");
        *pErrCode = zorvik::kFailed;
        return false;
    }
    return true;
}

bool isDocumentNode(const engine::Node* node) {
    return node != nullptr && node->kind() == engine::Kind::Document;
}

bool isSelfOrAncestorOf(const engine::Node* node, const engine::Node* parent) {
    for (const engine::Node* up = parent; up != nullptr; up = up->parent()) {
        if (up == node) return true;
    }
    return false;
}

}  // namespace adapter
}  // namespace zorvik
