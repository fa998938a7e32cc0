// The rules by which a text becomes a document, in one place for the two
// parses that make one: the loader's own parse and the event parser's build
// along the probe's parse. Both make the same document of the same text.
#ifndef ZORVIK_ENGINE_LOAD_POLICY_H
#define ZORVIK_ENGINE_LOAD_POLICY_H

#include <libxml/parser.h>

#include "engine/node.h"
#include "engine/streaming_build.h"
#include "xml_setup/entity_budget.h"

namespace zorvik {
namespace engine {

class LoadPolicy {
public:
    // The platform's load option bits (kPreserveCDATA, kValidate).
    explicit LoadPolicy(unsigned long options) noexcept;

    // Without it a CDATA section becomes plain text.
    bool preservesCData() const noexcept { return preserveCData_; }

    // When the document type declaration has been read (libxml2's
    // externalSubset event; the external subset itself is never loaded):
    // whether the document is to be judged by validation. It is where
    // validation is asked for and the internal subset, which then is the
    // whole DTD (no external subset, no parameter entity left unread),
    // declares elements: a document is not judged by half its DTD.
    [[nodiscard]] bool validates(const xmlParserCtxt& ctxt, const xmlChar* externalId,
                                 const xmlChar* systemId,
                                 const EntityBudget& entities) const noexcept;

    // At the same event, before the root starts: the declarations that
    // decide over blanks, into the document the builder makes. False when
    // memory runs out.
    [[nodiscard]] static bool takeDeclaredContent(const xmlParserCtxt& ctxt,
                                                  TreeBuilder& builder) noexcept;

    // At the end: the XML declaration's values as libxml2's end of the
    // document sets them (the parse may have stopped before it), and the
    // document type declaration as captured. False when memory runs out.
    [[nodiscard]] static bool takeDeclarations(const xmlParserCtxt& ctxt,
                                               const streaming::DoctypeCapture& doctype,
                                               Document& document) noexcept;

private:
    bool preserveCData_;
    bool validate_;
};

}  // namespace engine
}  // namespace zorvik

#endif
