/*
 * Makes an element handle for an engine node, logging a failure and leaving the node to the
 * caller.
 */
#include "zorvik/handle/handle_wrap.h"

#include "common_api.h"

namespace zorvik {
namespace handle {

CZorvik_DomNode* newHandleFor(void* node) {
    CZorvik_DomNode* handle = zorvik_domcomm::CreateZorvikDomNode(node);
    if (handle == nullptr) ZV_LOG('e', 0, "CreateZorvikDomNode() failed.");
    return handle;
}

}  // namespace handle
}  // namespace zorvik
