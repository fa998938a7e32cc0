// Owners of the library's handles: a document is freed with DeleteDoc, an
// element handle with DeleteNode, on every way out.
#ifndef ZORVIK_TOOL_HANDLES_H
#define ZORVIK_TOOL_HANDLES_H

#include <memory>
#include <vector>

#include "zorvik/zorvik.h"

struct DocumentDeleter {
    void operator()(void* document) const { DeleteDoc(document); }
};
struct NodeDeleter {
    void operator()(void* node) const { DeleteNode(node); }
};
using DocumentPtr = std::unique_ptr<void, DocumentDeleter>;
using NodePtr = std::unique_ptr<void, NodeDeleter>;
using NodeList = std::vector<NodePtr>;

#endif
