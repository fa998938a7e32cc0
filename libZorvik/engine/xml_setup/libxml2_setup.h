// libxml2 as the engine uses it: set up once for the process, and guarded on
// every parser context so that no external entity is ever loaded.
#ifndef ZORVIK_ENGINE_LIBXML2_SETUP_H
#define ZORVIK_ENGINE_LIBXML2_SETUP_H

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

namespace zorvik {
namespace engine {

// xmlInitParser, once; nothing else of libxml2's process-wide state is touched.
void initializeLibxml2() noexcept;

// For a context's SAX entityDecl: external parsed entities (general and
// parameter) are never declared, so a reference can never load one.
void declareInternalEntitiesOnly(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                                 const xmlChar* systemId, xmlChar* content);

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

// For a context's SAX externalSubset: an external DTD is never read.
void ignoreExternalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId,
                          const xmlChar* systemId);

}  // namespace engine
}  // namespace zorvik

#endif
