// libxml2 as this module uses it (the engine and the settings reader): set up
// once for the process, quiet, and guarded on every parser context so that no
// external entity or DTD is ever loaded.
#ifndef ZORVIK_XML_SETUP_LIBXML2_SETUP_H
#define ZORVIK_XML_SETUP_LIBXML2_SETUP_H

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

namespace zorvik {
namespace xml_setup {

// xmlInitParser, once; nothing else of libxml2's process-wide state is touched.
void initializeLibxml2() noexcept;

// For a context's SAX entityDecl: external parsed entities (general and
// parameter) are never declared, so a reference can never load one; under an
// EntityBudget a reference to an external parameter entity reads as nothing.
void declareInternalEntitiesOnly(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                                 const xmlChar* systemId, xmlChar* content);

// For a context's SAX entityDecl where no entity is ever expanded: nothing is declared.
void declareNoEntities(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                       const xmlChar* systemId, xmlChar* content);

// For a context's SAX externalSubset: an external DTD is never read.
void ignoreExternalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId,
                          const xmlChar* systemId);

// For a context's SAX serror where only success matters: errors are dropped.
void ignoreStructuredError(void* ctx, xmlErrorPtr error);

// For a parse of a text held whole in memory, once the XML declaration has
// settled the input's encoding (from the SAX startDocument on). libxml2's
// memory input keeps a read callback that every step of the last 250 bytes
// asks for more, about a tenth of a small document's parse; without it the
// buffer's end is the end. Left as it is where an encoder converts the rest
// only as it is asked, and for a text at libxml2's lookup limit or over,
// which libxml2 checks of an input that can read.
void readNoMoreInput(xmlParserCtxt& ctxt) noexcept;

// Some libxml2 errors (failed encoding conversions) are raised without a
// parser context and would reach the generic handler, which prints them. For
// the life of one parse the calling thread's generic handler is silent; the
// host's handler is put back afterwards.
class QuietGenericErrors {
public:
    QuietGenericErrors() noexcept;
    ~QuietGenericErrors();
    QuietGenericErrors(const QuietGenericErrors&) = delete;
    QuietGenericErrors& operator=(const QuietGenericErrors&) = delete;

private:
    xmlGenericErrorFunc savedHandler_;
    void* savedContext_;
};

// Some of libxml2's failed allocations are raised without any context and
// then only leave the thread's last error behind, while the work goes on
// with a piece missing (a name, a node). Watches one piece of work for them:
// the last error is cleared at the start (libxml2 overwrites it at every
// error anyway) and read at the end.
class MemoryFailureWatch {
public:
    MemoryFailureWatch() noexcept;
    MemoryFailureWatch(const MemoryFailureWatch&) = delete;
    MemoryFailureWatch& operator=(const MemoryFailureWatch&) = delete;

    bool ranOut() const noexcept;
};

}  // namespace xml_setup

// The engine's parsers use the set-up as their own.
namespace engine {
using xml_setup::declareInternalEntitiesOnly;
using xml_setup::ignoreExternalSubset;
using xml_setup::initializeLibxml2;
using xml_setup::MemoryFailureWatch;
using xml_setup::QuietGenericErrors;
using xml_setup::readNoMoreInput;
}  // namespace engine

}  // namespace zorvik

#endif
