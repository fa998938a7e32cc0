/*
 * Reads libxml2's parser context to decide on validation and to carry declarations into the
 * document being built. The option bits become two flags; the static steps don't depend on them
 * and report exceptions as false.
 */
#include "engine/load_policy.h"

#include "engine/xml_parser.h"

namespace zorvik {
namespace engine {

namespace {

const char* chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

}  // namespace

LoadPolicy::LoadPolicy(unsigned long options) noexcept
    : preserveCData_((options & kPreserveCDATA) != 0), validate_((options & kValidate) != 0) {}

bool LoadPolicy::validates(const xmlParserCtxt& ctxt, const xmlChar* externalId,
                           const xmlChar* systemId, const EntityBudget& entities) const noexcept {
    const bool whole =
        externalId == nullptr && systemId == nullptr && !entities.missedParameterEntity();
    return validate_ && whole && ctxt.myDoc != nullptr &&
           streaming::declaresElements(ctxt.myDoc->intSubset);
}

bool LoadPolicy::takeDeclaredContent(const xmlParserCtxt& ctxt, TreeBuilder& builder) noexcept {
    // Without an internal subset this succeeds, and the builder is not notified.
    if (ctxt.myDoc == nullptr || ctxt.myDoc->intSubset == nullptr) return true;
    try {
        streaming::takeDeclaredContent(ctxt.myDoc->intSubset, builder.document());
        // Reached only if the copying did not throw, so the builder is never told of content taken
        // halfway.
        builder.noteDeclaredContent();
        return true;
    } catch (...) {
        return false;
    }
}

bool LoadPolicy::takeDeclarations(const xmlParserCtxt& ctxt,
                                  const streaming::DoctypeCapture& doctype,
                                  Document& document) noexcept {
    const xmlDoc* parsed = ctxt.myDoc;
    if (parsed == nullptr) return false;
    // As libxml2's end of the document fills in the encoding.
    const xmlChar* encoding = parsed->encoding;
    if (encoding == nullptr) encoding = ctxt.encoding;
    // Last resort is the bottom of the input stack, the document itself, even if parsing stopped
    // inside an entity.
    if (encoding == nullptr && ctxt.inputNr > 0 && ctxt.inputTab[0] != nullptr)
        encoding = ctxt.inputTab[0]->encoding;
    // A failure here or below can leave earlier values already set in the document.
    if (parsed->version != nullptr && !document.setVersion(chars(parsed->version))) return false;
    if (encoding != nullptr && !document.setCharacterEncoding(chars(encoding))) return false;
    // libxml2 uses 0 for "no" and negative values for undeclared; all become false.
    document.setStandalone(parsed->standalone == 1);
    try {
        streaming::takeDoctype(*parsed, doctype, document);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace engine
}  // namespace zorvik
