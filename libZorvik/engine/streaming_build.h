// The steps of the streaming load: libxml2's SAX2 content events turned into
// our tree. The loader's own parse and the event parser, when it builds the
// document along its parse, both take these steps, so both make one tree.
#ifndef ZORVIK_ENGINE_STREAMING_BUILD_H
#define ZORVIK_ENGINE_STREAMING_BUILD_H

#include <libxml/parser.h>

#include "zv_engine/tree_builder.h"

namespace zorvik {
namespace engine {
namespace streaming {

// Each step may throw std::bad_alloc.
void startElement(TreeBuilder& builder, const xmlChar* localname, const xmlChar* prefix,
                  int namespaceCount, const xmlChar** namespaces, int attributeCount,
                  int defaultedCount, const xmlChar** attributes);
// Blanks between elements are dropped as libxml2's own trees drop them.
void characters(TreeBuilder& builder, const xmlParserCtxt& ctxt, const xmlChar* text, int length);
void cdataBlock(TreeBuilder& builder, const xmlChar* text, int length, bool preserveCDATA);
void comment(TreeBuilder& builder, const xmlChar* text);
void processingInstruction(TreeBuilder& builder, const xmlChar* target, const xmlChar* data);

}  // namespace streaming
}  // namespace engine
}  // namespace zorvik

#endif
