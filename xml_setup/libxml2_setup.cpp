/*
 * Puts libxml2 into the state the parsers need: initialized once, with SAX hooks that refuse
 * external entities and DTDs. The hooks keep no state here; QuietGenericErrors and
 * MemoryFailureWatch work through libxml2's own error state and must live across the parse they
 * cover.
 */
#include "xml_setup/libxml2_setup.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include "xml_setup/entity_budget.h"

namespace zorvik {
namespace xml_setup {

void initializeLibxml2() noexcept {
    // The function-local static runs xmlInitParser on the first call, and concurrent callers wait
    // for it; the comma expression only yields a value to store.
    static const bool initialized = (xmlInitParser(), true);
    (void)initialized;
}

void declareInternalEntitiesOnly(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                                 const xmlChar* systemId, xmlChar* content) {
    // Noted before the return below, which leaves the entity undeclared.
    if (type == XML_EXTERNAL_PARAMETER_ENTITY) EntityBudget::noteUnloadedParameterEntity(name);
    if (type == XML_EXTERNAL_GENERAL_PARSED_ENTITY || type == XML_EXTERNAL_PARAMETER_ENTITY) return;
    xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
}

void declareNoEntities(void*, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {}

void ignoreExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

void ignoreStructuredError(void*, xmlErrorPtr) {}

void readNoMoreInput(xmlParserCtxt& ctxt) noexcept {
    xmlParserInput* input = ctxt.input;
    // More than one input on the stack means an entity is being read, not just the document.
    if (ctxt.inputNr != 1 || input == nullptr || input->buf == nullptr ||
        input->buf->encoder != nullptr || input->base == nullptr || input->end < input->base)
        return;
    const auto held = static_cast<unsigned long>(input->end - input->base);
    // consumed counts bytes already dropped from the buffer's front, so the sum is the text's
    // length up to the buffer's end.
    if (static_cast<unsigned long>(input->consumed) + held >= XML_MAX_LOOKUP_LIMIT) return;
    input->buf->readcallback = nullptr;
}

namespace {
void discardGenericError(void*, const char*, ...) {}
}  // namespace

QuietGenericErrors::QuietGenericErrors() noexcept
    : savedHandler_(xmlGenericError), savedContext_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, discardGenericError);
}

QuietGenericErrors::~QuietGenericErrors() { xmlSetGenericErrorFunc(savedContext_, savedHandler_); }

MemoryFailureWatch::MemoryFailureWatch() noexcept { xmlResetLastError(); }

bool MemoryFailureWatch::ranOut() const noexcept {
    const xmlError* last = xmlGetLastError();
    return last != nullptr && last->code == XML_ERR_NO_MEMORY;
}

}  // namespace xml_setup
}  // namespace zorvik
