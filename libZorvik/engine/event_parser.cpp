#include "zv_engine/event_parser.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <cstring>
#include <new>

#include "zv_engine/streaming_build.h"
#include "zv_engine/tree_builder.h"
#include "zv_engine/xml_parser.h"
#include "zv_xml_setup/entity_budget.h"
#include "zv_xml_setup/libxml2_setup.h"

namespace zorvik {
namespace engine {

// The document built along the parse, up to the end of the first top-level element.
struct EventParser::Build {
    explicit Build(unsigned long loadOptions)
        : preserveCDATA((loadOptions & kPreserveCDATA) != 0) {}

    TreeBuilder builder;
    const bool preserveCDATA;
    bool started = false;    // the first top-level element has started
    bool finished = false;   // it has ended, cleanly, `end` bytes into the buffer
    bool abandoned = false;  // the loader would have to judge the text itself
    unsigned long end = 0;
};

// libxml2 calls back with its parser context (or the context of an entity's
// content, which inherits _private); events after a halt are dropped.
struct EventDispatch {
    static EventParser* liveParserOf(void* ctx) {
        const auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
        auto* parser = ctxt != nullptr ? static_cast<EventParser*>(ctxt->_private) : nullptr;
        if (parser == nullptr || parser->handler_ == nullptr || parser->halted_) return nullptr;
        if (parser->entities_ != nullptr && parser->entities_->exceeded()) return nullptr;
        return parser;
    }

    // The name as written: libxml2 hands prefix and local name apart.
    static const char* qualifiedName(EventParser& parser, const xmlChar* localname,
                                     const xmlChar* prefix) {
        if (prefix == nullptr) return reinterpret_cast<const char*>(localname);
        try {
            parser.qualifiedName_.assign(reinterpret_cast<const char*>(prefix))
                .append(1, ':')
                .append(reinterpret_cast<const char*>(localname));
        } catch (...) {
            parser.halt(XML_ERR_NO_MEMORY);
            return nullptr;
        }
        return parser.qualifiedName_.c_str();
    }

    // Runs one step of the build while it goes on; a failed allocation
    // abandons the build, never the parse.
    template <class Step>
    static void buildStep(EventParser& parser, Step&& step) {
        EventParser::Build* build = parser.build_.get();
        if (build == nullptr || build->finished || build->abandoned) return;
        try {
            step(*build);
        } catch (...) {
            build->abandoned = true;
        }
    }

    // The first top-level element has ended: the document is complete if
    // nothing so far makes the loader's parse of the same bytes differ.
    static void finishBuild(EventParser::Build& build, const xmlParserCtxt& ctxt) {
        const xmlParserInput* input = ctxt.input;
        if (ctxt.wellFormed == 0 || ctxt.inputNr != 1 || input == nullptr ||
            input->buf == nullptr || input->buf->encoder != nullptr || input->cur < input->base) {
            build.abandoned = true;
            return;
        }
        // Without an encoder the parser's bytes are the buffer's own.
        build.end = input->consumed + static_cast<unsigned long>(input->cur - input->base);
        build.finished = true;
    }

    // This parse keeps an "&" of an attribute value (or a namespace URI) as
    // "&#38;", where the loader, which substitutes entities, has "&".
    static bool holdsAmpersand(int namespaceCount, const xmlChar** namespaces, int attributeCount,
                               const xmlChar** attributes) {
        for (int i = 0; i < namespaceCount; ++i) {
            const xmlChar* uri = namespaces[2 * i + 1];
            if (uri != nullptr && xmlStrchr(uri, '&') != nullptr) return true;
        }
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar* value = attributes[5 * i + 3];
            const xmlChar* valueEnd = attributes[5 * i + 4];
            if (std::memchr(value, '&', static_cast<size_t>(valueEnd - value)) != nullptr)
                return true;
        }
        return false;
    }

    static void startElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                             const xmlChar*, int namespaceCount, const xmlChar** namespaces,
                             int attributeCount, int defaultedCount, const xmlChar** attributes) {
        EventParser* parser = liveParserOf(ctx);
        if (parser == nullptr) return;
        buildStep(*parser, [&](EventParser::Build& build) {
            if (!build.started) {
                // A document type declaration can change what the loader
                // makes of the text (entities, defaults, validation).
                const auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
                if (ctxt->myDoc == nullptr || ctxt->myDoc->intSubset != nullptr) {
                    build.abandoned = true;
                    return;
                }
                build.started = true;
            }
            if (holdsAmpersand(namespaceCount, namespaces, attributeCount, attributes)) {
                build.abandoned = true;
                return;
            }
            streaming::startElement(build.builder, localname, prefix, namespaceCount, namespaces,
                                    attributeCount, defaultedCount, attributes);
        });
        if (const char* name = qualifiedName(*parser, localname, prefix))
            parser->handler_->didStartElement(*parser, name);
    }

    static void endElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                           const xmlChar*) {
        EventParser* parser = liveParserOf(ctx);
        if (parser == nullptr) return;
        buildStep(*parser, [&](EventParser::Build& build) {
            build.builder.endElement();
            if (build.builder.current().kind() == Kind::Document)
                finishBuild(build, *static_cast<xmlParserCtxtPtr>(ctx));
        });
        if (const char* name = qualifiedName(*parser, localname, prefix))
            parser->handler_->didEndElement(*parser, name);
    }

    // ---- content, only while the document is built

    static void characters(void* ctx, const xmlChar* text, int length) {
        EventParser* parser = liveParserOf(ctx);
        if (parser == nullptr) return;
        const auto& ctxt = *static_cast<xmlParserCtxtPtr>(ctx);
        buildStep(*parser, [&](EventParser::Build& build) {
            streaming::characters(build.builder, ctxt, text, length);
        });
    }

    static void ignoreWhitespace(void*, const xmlChar*, int) {}

    static void cdataBlock(void* ctx, const xmlChar* text, int length) {
        EventParser* parser = liveParserOf(ctx);
        if (parser == nullptr) return;
        buildStep(*parser, [&](EventParser::Build& build) {
            streaming::cdataBlock(build.builder, text, length, build.preserveCDATA);
        });
    }

    // Inside the internal subset they belong to the DTD, which ends the build anyway.
    static void comment(void* ctx, const xmlChar* text) {
        EventParser* parser = liveParserOf(ctx);
        if (parser == nullptr || static_cast<xmlParserCtxtPtr>(ctx)->inSubset != 0) return;
        buildStep(*parser,
                  [&](EventParser::Build& build) { streaming::comment(build.builder, text); });
    }

    static void processingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
        EventParser* parser = liveParserOf(ctx);
        if (parser == nullptr || static_cast<xmlParserCtxtPtr>(ctx)->inSubset != 0) return;
        buildStep(*parser, [&](EventParser::Build& build) {
            streaming::processingInstruction(build.builder, target, data);
        });
    }

    static void buildInto(xmlSAXHandler* sax) {
        sax->characters = &characters;
        sax->ignorableWhitespace = &ignoreWhitespace;
        sax->cdataBlock = &cdataBlock;
        sax->comment = &comment;
        sax->processingInstruction = &processingInstruction;
    }

    // Warnings stay silent, and so do namespace errors: names are taken as
    // written. Other errors reach the handler, never stderr.
    static void structuredError(void* ctx, xmlErrorPtr error) {
        if (error == nullptr || error->level < XML_ERR_ERROR || error->domain == XML_FROM_NAMESPACE)
            return;
        if (EventParser* parser = liveParserOf(ctx))
            parser->noteError(error->code, error->level == XML_ERR_FATAL);
    }

    static void configure(xmlSAXHandler* sax) {
        sax->startElementNs = &startElement;
        sax->endElementNs = &endElement;
        // No tree is built: content events are not needed.
        sax->characters = nullptr;
        sax->ignorableWhitespace = nullptr;
        sax->cdataBlock = nullptr;
        sax->comment = nullptr;
        sax->processingInstruction = nullptr;
        sax->reference = nullptr;
        sax->warning = nullptr;
        sax->error = nullptr;
        sax->fatalError = nullptr;
        sax->serror = &structuredError;
        sax->entityDecl = &declareInternalEntitiesOnly;
        sax->externalSubset = &ignoreExternalSubset;
    }
};

namespace {

// One parser context per thread, kept between parses: making one costs a
// name dictionary and a dozen allocations, a good part of probing a small
// document. It is reset when it comes back, so that it holds no input and no
// document while it waits.
class SpareContext {
public:
    SpareContext() = default;
    SpareContext(const SpareContext&) = delete;
    SpareContext& operator=(const SpareContext&) = delete;
    ~SpareContext() {
        if (context_ != nullptr) xmlFreeParserCtxt(context_);
    }

    // The kept context with the SAX handler of a new one, or a new context.
    xmlParserCtxtPtr take() noexcept {
        xmlParserCtxtPtr ctxt = context_;
        context_ = nullptr;
        if (ctxt == nullptr) return xmlNewParserCtxt();
        xmlSAXVersion(ctxt->sax, 2);
        return ctxt;
    }

    // Names stay in a context's dictionary: one that has learned many goes.
    void giveBack(xmlParserCtxtPtr ctxt) noexcept {
        if (context_ != nullptr || ctxt->dict == nullptr || xmlDictSize(ctxt->dict) > kNamesKept) {
            xmlFreeParserCtxt(ctxt);
            return;
        }
        xmlCtxtReset(ctxt);
        ctxt->_private = nullptr;
        context_ = ctxt;
    }

private:
    static constexpr int kNamesKept = 1024;
    xmlParserCtxtPtr context_ = nullptr;
};

thread_local SpareContext spareContext;

}  // namespace

EventParser::EventParser() noexcept = default;

EventParser::~EventParser() {
    if (context_ == nullptr) return;
    if (context_->myDoc != nullptr) xmlFreeDoc(context_->myDoc);
    context_->myDoc = nullptr;
    spareContext.giveBack(context_);
}

bool EventParser::open(const unsigned char* data, unsigned long size) noexcept {
    if (context_ != nullptr || data == nullptr || size > static_cast<unsigned long>(INT_MAX))
        return false;
    initializeLibxml2();
    const QuietGenericErrors quiet;  // a failed allocation is reported there
    xmlParserCtxtPtr ctxt = spareContext.take();
    if (ctxt == nullptr) return false;
    // Explicit options override whatever defaults the host set process-wide.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);
    EventDispatch::configure(ctxt->sax);
    ctxt->_private = this;

    xmlParserInputBufferPtr buffer = xmlParserInputBufferCreateMem(
        reinterpret_cast<const char*>(data), static_cast<int>(size), XML_CHAR_ENCODING_NONE);
    xmlParserInputPtr input =
        buffer != nullptr ? xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE) : nullptr;
    if (input == nullptr) {
        if (buffer != nullptr) xmlFreeParserInputBuffer(buffer);
        xmlFreeParserCtxt(ctxt);
        return false;
    }
    if (inputPush(ctxt, input) < 0) {  // libxml2 has freed the input
        xmlFreeParserCtxt(ctxt);
        return false;
    }
    context_ = ctxt;
    size_ = size;
    return true;
}

bool EventParser::buildDocument(unsigned long loadOptions) noexcept {
    if (context_ == nullptr || build_ != nullptr) return false;
    build_.reset(new (std::nothrow) Build(loadOptions));
    if (build_ == nullptr) return false;
    try {
        build_->builder.startDocument();
    } catch (...) {
        build_.reset();
        return false;
    }
    EventDispatch::buildInto(context_->sax);
    return true;
}

// The declaration's values as libxml2's own end of the document leaves them
// (the parse may have stopped at the bytes behind the element).
Ref<Document> EventParser::takeDocument(unsigned long& end) noexcept {
    end = 0;
    if (build_ == nullptr || !build_->finished || build_->abandoned) return {};
    const xmlDoc* parsed = context_->myDoc;
    if (parsed == nullptr) return {};
    Document& document = build_->builder.document();
    const xmlChar* encoding = parsed->encoding;
    if (encoding == nullptr) encoding = context_->encoding;
    if (encoding == nullptr && context_->inputNr > 0 && context_->inputTab[0] != nullptr)
        encoding = context_->inputTab[0]->encoding;
    if ((parsed->version != nullptr &&
         !document.setVersion(reinterpret_cast<const char*>(parsed->version))) ||
        (encoding != nullptr &&
         !document.setCharacterEncoding(reinterpret_cast<const char*>(encoding))))
        return {};
    document.setStandalone(parsed->standalone == 1);
    end = build_->end;
    build_->finished = false;  // taken
    return build_->builder.finish();
}

bool EventParser::parse(EventHandler& handler) noexcept {
    if (context_ == nullptr) return false;
    handler_ = &handler;
    {
        const QuietGenericErrors quiet;
        const MemoryFailureWatch memory;
        const EntityBudget entities(context_, size_);
        entities_ = &entities;
        xmlParseDocument(context_);
        entities_ = nullptr;
        if (context_->errNo == XML_ERR_NO_MEMORY || memory.ranOut()) outOfMemory_ = true;
        // The refusal ends the parse like a fatal error of libxml2.
        if (entities.exceeded()) {
            entityLimitExceeded_ = true;
            if (!halted_) halt(XML_ERR_ENTITY_LOOP);
        }
    }
    handler.didEndDocument(*this);
    handler_ = nullptr;
    return parserError() == 0;
}

void EventParser::abortParsing() noexcept {
    if (context_ == nullptr || halted_) return;
    aborted_ = true;
    halted_ = true;
    xmlStopParser(context_);
}

// A failure of our own ends the parse like a fatal error of libxml2.
void EventParser::halt(long code) noexcept {
    noteError(code, true);
    halted_ = true;
    xmlStopParser(context_);
}

unsigned long EventParser::lineNumber() const noexcept {
    if (context_ == nullptr || context_->input == nullptr || context_->input->line < 0) return 0;
    return static_cast<unsigned long>(context_->input->line);
}

unsigned long EventParser::columnNumber() const noexcept {
    if (context_ == nullptr || context_->input == nullptr || context_->input->col < 0) return 0;
    return static_cast<unsigned long>(context_->input->col);
}

long EventParser::parserError() const noexcept {
    if (aborted_) return kAbortedByHandler;
    return entityLimitExceeded_ ? long{XML_ERR_ENTITY_LOOP} : error_;
}

// The parse ends with its first fatal error; a lesser error counts only without one.
void EventParser::noteError(long code, bool fatal) noexcept {
    // libxml2's own amplification and loop check: refused as ours is.
    if (code == XML_ERR_ENTITY_LOOP) entityLimitExceeded_ = true;
    if (code == XML_ERR_NO_MEMORY) outOfMemory_ = true;
    if (error_ == 0 || (fatal && !errorIsFatal_)) {
        error_ = code;
        errorIsFatal_ = fatal;
    }
    handler_->parseErrorOccurred(*this, code);
}

}  // namespace engine
}  // namespace zorvik
