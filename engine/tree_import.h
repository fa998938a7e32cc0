// Feeds a libxml2 document's content (its children, the DTD aside) to a tree
// builder in document order, without recursion.
#ifndef ZORVIK_ENGINE_TREE_IMPORT_H
#define ZORVIK_ENGINE_TREE_IMPORT_H

#include <libxml/tree.h>

#include "engine/tree_builder.h"

namespace zorvik {
namespace engine {

// Names are taken whole, prefix included. A text node whose _private points
// to its length (a size_t) holds blanks written as such, for the builder's
// rule of indentation. Throws std::bad_alloc.
void importTree(const xmlDoc& document, TreeBuilder& builder);

// prefix ":" local, or local alone.
std::string qualifiedName(const xmlChar* prefix, const xmlChar* local);

}  // namespace engine
}  // namespace zorvik

#endif
