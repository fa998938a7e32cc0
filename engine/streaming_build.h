// The steps of the streaming load: libxml2's SAX2 content events turned into
// our tree. The loader's own parse and the event parser, when it builds the
// document along its parse, both take these steps, so both make one tree.
#ifndef ZORVIK_ENGINE_STREAMING_BUILD_H
#define ZORVIK_ENGINE_STREAMING_BUILD_H

#include <libxml/parser.h>

#include <cstddef>
#include <string>
#include <vector>

#include "engine/tree_builder.h"

namespace zorvik {
namespace engine {
namespace streaming {

// Text handed over by libxml2 as the document's own input writes it: blanks
// written as such, not through a character reference (which libxml2 hands
// over from a buffer of its own, right behind the reference's ";"). The text
// of an entity is never the document's own: `ownInput` says whether ctxt is
// the document's context.
bool isWrittenBlank(const xmlParserCtxt& ctxt, const xmlChar* text, int length,
                    bool ownInput) noexcept;

// A prefix a namespace declaration written in a start tag can bind (none, for
// the default namespace). A default of the DTD named like a declaration of
// another prefix ("xmlns::") is bound by libxml2 all the same; written out it
// would read back as an attribute, so it is left out like every other value
// defaulted from the DTD.
bool isDeclarablePrefix(const xmlChar* prefix) noexcept;

// Each step may throw std::bad_alloc.
void startElement(TreeBuilder& builder, const xmlChar* localname, const xmlChar* prefix,
                  int namespaceCount, const xmlChar** namespaces, int attributeCount,
                  int defaultedCount, const xmlChar** attributes);
// Written blanks go to the builder's rule of indentation, other text is text.
void characters(TreeBuilder& builder, const xmlParserCtxt& ctxt, const xmlChar* text, int length,
                bool ownInput);
void cdataBlock(TreeBuilder& builder, const xmlChar* text, int length, bool preserveCDATA);
void comment(TreeBuilder& builder, const xmlChar* text);
void processingInstruction(TreeBuilder& builder, const xmlChar* target, const xmlChar* data);

// The document type declaration as the input has it: where the prolog before
// it ends, its place among the document's children and its text as written.
class DoctypeCapture {
public:
    // The bytes the parser reads, while they are the input's own.
    void setInput(const unsigned char* bytes, size_t length) noexcept {
        input_ = bytes;
        inputLength_ = length;
    }
    // After the start of the document and each node of the prolog, from the
    // document's own context (not an entity's).
    void notePrologEnd(const xmlParserCtxt& ctxt) noexcept;
    // At the declaration, with the number of the document's children before it.
    void noteDeclaration(size_t position) noexcept {
        seen_ = true;
        position_ = position;
    }
    // When the declaration has been read (libxml2's externalSubset event).
    void keepText(const xmlParserCtxt& ctxt);

    bool seen() const noexcept { return seen_; }
    size_t position() const noexcept { return position_; }
    const std::string& text() const noexcept { return text_; }

private:
    const unsigned char* input_ = nullptr;
    size_t inputLength_ = 0;
    size_t prologEnd_ = 0;
    bool seen_ = false;
    size_t position_ = 0;
    std::string text_;
};

// The internal subset declares elements: a loader that validates enforces it.
bool declaresElements(const xmlDtd* subset) noexcept;

// The elements whose blanks are content by their declaration (mixed, ANY or
// EMPTY content) and the attributes declared of type ID, into the document
// before its root starts. May throw std::bad_alloc.
void takeDeclaredContent(const xmlDtd* subset, Document& document);

// The document type declaration into the document: its place and its text as
// captured, else as libxml2 writes the subset back. May throw std::bad_alloc.
void takeDoctype(const xmlDoc& parsed, const DoctypeCapture& capture, Document& document);

}  // namespace streaming
}  // namespace engine
}  // namespace zorvik

#endif
