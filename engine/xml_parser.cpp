#include "engine/xml_parser.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xml_setup/entity_budget.h"
#include "xml_setup/libxml2_setup.h"
#include "engine/load_policy.h"
#include "engine/streaming_build.h"
#include "engine/tree_builder.h"
#include "engine/tree_import.h"
#include "plinth/os_depend.h"

namespace zorvik {
namespace engine {

static_assert(kEntityLimitExceeded == XML_ERR_ENTITY_LOOP, "libxml2's number");
static_assert(kUnreadEntity == XML_WAR_UNDECLARED_ENTITY, "libxml2's number");

namespace {

// Never XML_PARSE_HUGE: libxml2's depth and entity amplification limits stay
// on. Blanks reach the builder, whose rule of indentation judges them.
constexpr int kParserOptions = XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOENT;
constexpr int kValidatingOptions = kParserOptions | XML_PARSE_DTDVALID;

// One parse: the builder and what the parse reported, reached from libxml2's
// callbacks through the context's _private (inherited by entity contexts).
struct ParseSession {
    explicit ParseSession(unsigned long options) : policy(options) {}

    TreeBuilder builder;
    const LoadPolicy policy;
    bool needsValidation = false;  // the internal subset declares elements
    bool outOfMemory = false;
    const EntityBudget* entities = nullptr;
    // The document type declaration as the streaming parse found it in the input.
    streaming::DoctypeCapture doctype;
    long fatalError = 0;
    long firstError = 0;
    ParseDiagnostic fatalDiagnostic;  // the first fatal error that says why
    ParseDiagnostic firstDiagnostic;  // the first error that says why
    // The lengths that mark the validating parse's text nodes of written blanks.
    std::deque<size_t> blankLengths;
    // An entity was referenced whose text lies in a DTD that is never read:
    // its text would be lost without a trace.
    bool unreadEntity = false;
};

ParseSession& sessionOf(void* ctx) {
    return *static_cast<ParseSession*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

void recordError(void* ctx, xmlErrorPtr error) {
    ParseSession& session = sessionOf(ctx);
    // libxml2 goes on after some of its failed allocations, with part of the
    // input skipped: such a parse never gives a document.
    if (error->code == XML_ERR_NO_MEMORY) session.outOfMemory = true;
    if (error->code == XML_WAR_UNDECLARED_ENTITY) session.unreadEntity = true;
    if (error->level == XML_ERR_FATAL && session.fatalError == 0) session.fatalError = error->code;
    if (error->level >= XML_ERR_ERROR && session.firstError == 0) session.firstError = error->code;
    // Where and why, for the record of a refused text. Names are taken as
    // written: a namespace error refuses nothing, and says nothing of why.
    if (error->level < XML_ERR_ERROR || error->domain == XML_FROM_NAMESPACE) return;
    try {
        if (error->level == XML_ERR_FATAL && session.fatalDiagnostic.message.empty())
            session.fatalDiagnostic = diagnosticOf(*error);
        if (session.firstDiagnostic.message.empty()) session.firstDiagnostic = diagnosticOf(*error);
    } catch (...) {  // only the words are lost
    }
}

const ParseDiagnostic& diagnosticFor(const ParseSession& session) {
    return !session.fatalDiagnostic.message.empty() ? session.fatalDiagnostic
                                                    : session.firstDiagnostic;
}

void stopForMemory(void* ctx) {
    sessionOf(ctx).outOfMemory = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

// Runs one builder step; a failed allocation ends the parse.
template <class Step>
void build(void* ctx, Step&& step) {
    ParseSession& session = sessionOf(ctx);
    if (session.outOfMemory || session.entities->exceeded()) return;
    try {
        step(session.builder);
    } catch (...) {
        stopForMemory(ctx);
    }
}

// ---- the streaming parse: libxml2's events build our tree directly

void startElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*,
                  int namespaceCount, const xmlChar** namespaces, int attributeCount,
                  int defaultedCount, const xmlChar** attributes) {
    build(ctx, [&](TreeBuilder& builder) {
        streaming::startElement(builder, localname, prefix, namespaceCount, namespaces,
                                attributeCount, defaultedCount, attributes);
    });
}

void endElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    build(ctx, [](TreeBuilder& builder) { builder.endElement(); });
}

void characters(void* ctx, const xmlChar* text, int length) {
    const auto& ctxt = *static_cast<xmlParserCtxtPtr>(ctx);
    const bool ownInput = sessionOf(ctx).entities->isMainContext(&ctxt);
    build(ctx, [&](TreeBuilder& builder) {
        streaming::characters(builder, ctxt, text, length, ownInput);
    });
}

void cdataBlock(void* ctx, const xmlChar* text, int length) {
    const bool cdata = sessionOf(ctx).policy.preservesCData();
    build(ctx, [&](TreeBuilder& builder) { streaming::cdataBlock(builder, text, length, cdata); });
}

// Until the DOCTYPE, the end of each node of the prolog.
void notePrologEnd(void* ctx) {
    ParseSession& session = sessionOf(ctx);
    const auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (!session.entities->isMainContext(ctxt)) return;
    session.doctype.notePrologEnd(*ctxt);
}

// After the XML declaration, once the input's encoding is settled.
void startDocument(void* ctx) {
    xmlSAX2StartDocument(ctx);
    readNoMoreInput(*static_cast<xmlParserCtxtPtr>(ctx));  // the text is in memory, whole
    notePrologEnd(ctx);
}

void internalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId,
                    const xmlChar* systemId) {
    xmlSAX2InternalSubset(ctx, name, externalId, systemId);
    ParseSession& session = sessionOf(ctx);
    session.doctype.noteDeclaration(session.builder.document().childCount());
}

// Comments and instructions inside the internal subset belong to the DTD.
void comment(void* ctx, const xmlChar* text) {
    if (static_cast<xmlParserCtxtPtr>(ctx)->inSubset != 0) return xmlSAX2Comment(ctx, text);
    build(ctx, [&](TreeBuilder& builder) { streaming::comment(builder, text); });
    notePrologEnd(ctx);
}

void processingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
    if (static_cast<xmlParserCtxtPtr>(ctx)->inSubset != 0)
        return xmlSAX2ProcessingInstruction(ctx, target, data);
    build(ctx,
          [&](TreeBuilder& builder) { streaming::processingInstruction(builder, target, data); });
    notePrologEnd(ctx);
}

// A reference to an undeclared entity where libxml2 lets it pass adds nothing.
void ignoreReference(void*, const xmlChar*) {}

// Called after the internal subset: the external one is never loaded. Where
// the load policy says the document is judged by validation, the validating
// parse takes it over.
void decideOnSubset(void* ctx, const xmlChar*, const xmlChar* externalId, const xmlChar* systemId) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    ParseSession& session = sessionOf(ctx);
    build(ctx, [&](TreeBuilder& builder) {
        session.doctype.keepText(*ctxt);
        // The root is yet to start: its blanks and its descendants' are
        // judged by the declarations too.
        if (!LoadPolicy::takeDeclaredContent(*ctxt, builder)) throw std::bad_alloc();
    });
    if (session.policy.validates(*ctxt, externalId, systemId, *session.entities)) {
        session.needsValidation = true;
        xmlStopParser(ctxt);
    }
}

// ---- both parses

class ParserContext {
public:
    ParserContext(const unsigned char* bytes, int length, int options, ParseSession& session)
        : ctxt_(xmlCreateMemoryParserCtxt(reinterpret_cast<const char*>(bytes), length)),
          entities_(ctxt_, static_cast<size_t>(length)) {
        if (ctxt_ == nullptr) return;
        xmlCtxtUseOptions(ctxt_, options);
        ctxt_->_private = &session;
        xmlSAXHandler& sax = *ctxt_->sax;
        sax.serror = recordError;  // errors are collected, never printed
        sax.entityDecl = declareInternalEntitiesOnly;
        sax.externalSubset = ignoreExternalSubset;
        session.entities = &entities_;
    }
    ~ParserContext() {
        if (ctxt_ == nullptr) return;
        if (ctxt_->myDoc != nullptr) xmlFreeDoc(ctxt_->myDoc);
        xmlFreeParserCtxt(ctxt_);
    }
    ParserContext(const ParserContext&) = delete;
    ParserContext& operator=(const ParserContext&) = delete;

    xmlParserCtxtPtr get() const noexcept { return ctxt_; }

private:
    xmlParserCtxtPtr ctxt_;
    EntityBudget entities_;
};

void streamInto(xmlSAXHandler& sax) {
    sax.startElementNs = startElement;
    sax.endElementNs = endElement;
    sax.characters = characters;
    sax.ignorableWhitespace = characters;  // libxml2 then never judges blanks itself
    sax.cdataBlock = cdataBlock;
    sax.startDocument = startDocument;
    sax.internalSubset = internalSubset;
    sax.comment = comment;
    sax.processingInstruction = processingInstruction;
    sax.reference = ignoreReference;
    sax.externalSubset = decideOnSubset;
}

long failureCode(const ParseSession& session, const xmlParserCtxt& ctxt) {
    if (session.outOfMemory) return XML_ERR_NO_MEMORY;
    if (session.entities->exceeded()) return kEntityLimitExceeded;
    if (session.fatalError != 0) return session.fatalError;
    return ctxt.errNo != 0 ? ctxt.errNo : XML_ERR_INTERNAL_ERROR;
}

// ---- the validating parse: libxml2 builds and validates its own tree, with
// every blank in it, which is then imported

// Each text node of libxml2's tree made of blanks written as such is marked
// with the length they gave it; text joined to it otherwise (an entity's,
// which libxml2 copies in without an event) leaves the length behind.
void markedCharacters(void* ctx, const xmlChar* text, int length) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    xmlNode* parent = ctxt->node;
    xmlNode* before = parent != nullptr ? parent->last : nullptr;
    xmlSAX2Characters(ctx, text, length);
    if (parent == nullptr || parent->last == nullptr || parent->last->type != XML_TEXT_NODE) return;
    xmlNode& node = *parent->last;
    ParseSession& session = sessionOf(ctx);
    const bool written =
        streaming::isWrittenBlank(*ctxt, text, length, session.entities->isMainContext(ctxt));
    if (!written) {
        node._private = nullptr;
    } else if (&node != before) {
        try {
            session.blankLengths.push_back(static_cast<size_t>(length));
            node._private = &session.blankLengths.back();
        } catch (...) {
            stopForMemory(ctx);
        }
    } else if (node._private != nullptr) {
        *static_cast<size_t*>(node._private) += static_cast<size_t>(length);
    }
}

ParseResult parseValidating(const unsigned char* bytes, int length, unsigned long options,
                            const ParseSession& stream) {
    ParseSession session(options);
    ParserContext context(bytes, length, kValidatingOptions, session);
    xmlParserCtxtPtr ctxt = context.get();
    if (ctxt == nullptr) return {{}, XML_ERR_NO_MEMORY};
    ctxt->sax->characters = markedCharacters;
    ctxt->sax->ignorableWhitespace = markedCharacters;
    if (!session.policy.preservesCData()) ctxt->sax->cdataBlock = xmlSAX2Characters;
    xmlParseDocument(ctxt);
    if (ctxt->errNo == XML_ERR_NO_MEMORY) session.outOfMemory = true;
    if (!ctxt->wellFormed || session.outOfMemory || ctxt->myDoc == nullptr)
        return {{}, failureCode(session, *ctxt), diagnosticFor(session)};
    session.builder.startDocument();
    Document& document = session.builder.document();
    if (!LoadPolicy::takeDeclaredContent(*ctxt, session.builder)) return {{}, XML_ERR_NO_MEMORY};
    importTree(*ctxt->myDoc, session.builder);
    if (!LoadPolicy::takeDeclarations(*ctxt, stream.doctype, document))
        return {{}, XML_ERR_NO_MEMORY};
    if (ctxt->valid) return {session.builder.finish(), 0};
    const long invalid =
        session.firstError != 0 ? session.firstError : long{XML_ERR_INTERNAL_ERROR};
    return {session.builder.finish(), invalid, diagnosticFor(session)};
}

ParseResult parse(const unsigned char* bytes, int length, unsigned long options) {
    ParseSession session(options);
    session.doctype.setInput(bytes, static_cast<size_t>(length));
    ParserContext context(bytes, length, kParserOptions, session);
    xmlParserCtxtPtr ctxt = context.get();
    if (ctxt == nullptr) return {{}, XML_ERR_NO_MEMORY};
    streamInto(*ctxt->sax);
    session.builder.startDocument();
    xmlParseDocument(ctxt);
    if (ctxt->errNo == XML_ERR_NO_MEMORY) session.outOfMemory = true;
    if (session.needsValidation && !session.outOfMemory)
        return parseValidating(bytes, length, options, session);
    if (!ctxt->wellFormed || session.outOfMemory || ctxt->myDoc == nullptr)
        return {{}, failureCode(session, *ctxt), diagnosticFor(session)};
    if (session.unreadEntity) return {{}, kUnreadEntity};
    if (!LoadPolicy::takeDeclarations(*ctxt, session.doctype, session.builder.document()))
        return {{}, XML_ERR_NO_MEMORY};
    return {session.builder.finish(), 0};
}

}  // namespace

ParseResult parseDocument(const unsigned char* bytes, size_t length,
                          unsigned long options) noexcept {
    if (bytes == nullptr || length == 0) return {{}, XML_ERR_DOCUMENT_EMPTY};
    if (length > static_cast<size_t>(INT_MAX)) return {{}, XML_ERR_INTERNAL_ERROR};
    initializeLibxml2();
    const QuietGenericErrors quiet;
    const MemoryFailureWatch memory;
    try {
        ParseResult result = parse(bytes, static_cast<int>(length), options);
        if (memory.ranOut()) return {{}, XML_ERR_NO_MEMORY};
        if (result.document) result.document->noteSourceSize(length);
        return result;
    } catch (...) {
        return {{}, XML_ERR_NO_MEMORY};
    }
}

ParseResult parseDocumentFile(const char* path, unsigned long options) noexcept {
    std::string contents;
    // Regular files only, and no larger than a parse can take.
    if (path == nullptr ||
        !plinth::os::readRegularFile(path, static_cast<size_t>(INT_MAX), contents)) {
        return {{}, XML_IO_LOAD_ERROR};
    }
    return parseDocument(reinterpret_cast<const unsigned char*>(contents.data()), contents.size(),
                         options);
}

}  // namespace engine
}  // namespace zorvik
