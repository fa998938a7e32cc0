// Turning an engine node that an adapter member handed over into a new
// element handle, shared by the navigation and editing functions.
#ifndef ZORVIK_HANDLE_WRAP_H
#define ZORVIK_HANDLE_WRAP_H

#include "zorvik/zorvik_domNode.hpp"

namespace zorvik {
namespace handle {

inline CZorvik_DomNode* nodeOf(void* handle) { return static_cast<CZorvik_DomNode*>(handle); }
// The handle functions that take a const handle only read through it; the
// wrapper's members are not const.
inline CZorvik_DomNode* nodeOf(const void* handle) {
    return static_cast<CZorvik_DomNode*>(const_cast<void*>(handle));
}

// A new handle that takes over the node's reference, or null after
// "CreateZorvikDomNode() failed." (the node is not released: the caller
// undoes what it must first).
CZorvik_DomNode* newHandleFor(void* node);

}  // namespace handle
}  // namespace zorvik

#endif
