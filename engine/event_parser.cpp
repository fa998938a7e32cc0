#include "engine/event_parser.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <libxml/entities.h>

#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/load_policy.h"
#include "engine/streaming_build.h"
#include "engine/tree_builder.h"
#include "engine/xml_parser.h"
#include "xml_setup/entity_budget.h"
#include "xml_setup/libxml2_setup.h"

namespace zorvik {
namespace engine {

// The document built along the parse, up to the end of the first top-level element.
struct EventParser::Build {
    explicit Build(unsigned long loadOptions) : policy(loadOptions) {}

    TreeBuilder builder;
    const LoadPolicy policy;  // the loader's, which this build stands in for
    bool started = false;    // the first top-level element has started
    bool finished = false;   // it has ended, cleanly, `end` bytes into the buffer
    bool abandoned = false;  // the loader would have to judge the text itself
    unsigned long end = 0;
    streaming::DoctypeCapture doctype;
    bool doctypeRead = false;     // a declaration the loader reads in a parse like this one
    bool nestedEntities = false;  // an entity's text refers to another entity
    unsigned long errors = 0;     // errors and warnings of the parse so far, of every kind
    // The expansion under way: its text, while it is text alone.
    std::string pending;
    bool pendingPlain = true;
    // Entities whose text is plain and was expanded without a fault, by the
    // name libxml2 reports their references with (the entity's own): a later
    // reference replays it.
    struct Expansion {
        xmlEntityPtr entity;
        std::string text;  // content, blanks included
    };
    std::unordered_map<const xmlChar*, Expansion> expansions;
    // What an entity's children point to once its text is kept here: libxml2
    // then reports a later reference to it instead of parsing its text
    // again. Nothing is ever read from it or written to it, and every entity
    // gets its own children back before the parse's document goes.
    xmlNode keptExpansion{};

    // libxml2's entities as they were, before the document is freed.
    void restoreEntities() noexcept {
        for (auto& kept : expansions) {
            if (kept.second.entity->children == &keptExpansion)
                kept.second.entity->children = nullptr;
        }
    }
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

    // An event from inside an entity's text that is not plain text: the
    // expansion under way is not kept, whether or not the build goes on.
    static void noteMarkupInExpansion(EventParser& parser, void* ctx) {
        if (ctx != parser.context_ && parser.build_ != nullptr) parser.build_->pendingPlain = false;
    }

    // The first top-level element has ended: the document is complete if
    // nothing so far makes the loader's parse of the same bytes differ.
    static void finishBuild(EventParser& parser, EventParser::Build& build,
                            const xmlParserCtxt& ctxt) {
        const xmlParserInput* input = ctxt.input;
        if (ctxt.wellFormed == 0 || ctxt.inputNr != 1 || input == nullptr ||
            input->buf == nullptr || input->buf->encoder != nullptr || input->cur < input->base ||
            build.nestedEntities) {
            build.abandoned = true;
            return;
        }
        // Without an encoder the parser's bytes are the buffer's own.
        build.end = input->consumed + static_cast<unsigned long>(input->cur - input->base);
        // The loader reads these bytes alone, and bounds its entities by their length.
        const EntityBudget* entities = parser.entities_;
        if (entities == nullptr || entities->exceeded() ||
            entities->substituted() > EntityBudget::limitFor(build.end)) {
            build.abandoned = true;
            return;
        }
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
        noteMarkupInExpansion(*parser, ctx);
        buildStep(*parser, [&](EventParser::Build& build) {
            if (!build.started) {
                // A document type declaration that the loader would judge
                // otherwise (validation) or that could not be taken as written.
                const auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
                if (ctxt->myDoc == nullptr ||
                    (ctxt->myDoc->intSubset != nullptr && !build.doctypeRead)) {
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
        noteMarkupInExpansion(*parser, ctx);
        buildStep(*parser, [&](EventParser::Build& build) {
            build.builder.endElement();
            if (build.builder.current().kind() == Kind::Document)
                finishBuild(*parser, build, *static_cast<xmlParserCtxtPtr>(ctx));
        });
        if (const char* name = qualifiedName(*parser, localname, prefix))
            parser->handler_->didEndElement(*parser, name);
    }

    // ---- content, only while the document is built

    static void characters(void* ctx, const xmlChar* text, int length) {
        EventParser* parser = liveParserOf(ctx);
        if (parser == nullptr) return;
        const auto& ctxt = *static_cast<xmlParserCtxtPtr>(ctx);
        EventParser::Build* kept = parser->build_.get();
        const bool ownInput = ctx == parser->context_;
        if (ownInput || kept == nullptr) {
            buildStep(*parser, [&](EventParser::Build& build) {
                streaming::characters(build.builder, ctxt, text, length, ownInput);
            });
            return;
        }
        // Inside an entity's text, which is content: kept for its later
        // references, also once the build has ended, since they are then
        // still only reported.
        const char* data = reinterpret_cast<const char*>(text);
        const size_t size = static_cast<size_t>(length);
        if (kept->pendingPlain) {
            try {
                kept->pending.append(data, size);
            } catch (...) {
                kept->pendingPlain = false;
            }
        }
        buildStep(*parser,
                  [&](EventParser::Build& build) { build.builder.text(data, size, false); });
    }

    // libxml2 has expanded a reference to an entity (its text went through
    // the events above) or, where the text was kept, only reports it.
    static void reference(void* ctx, const xmlChar* name) {
        EventParser* parser = liveParserOf(ctx);
        if (parser == nullptr) return;
        const auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
        EventParser::Build* build = parser->build_.get();
        if (build == nullptr) return;
        if (ctx != parser->context_) {  // a reference inside an entity's text
            build->pendingPlain = false;
            return;
        }
        const auto kept = build->expansions.find(name);
        if (kept != build->expansions.end()) {
            buildStep(*parser, [&](EventParser::Build& building) {
                const std::string& text = kept->second.text;
                if (!text.empty()) building.builder.text(text.data(), text.size(), false);
            });
        } else if (build->pendingPlain && build->errors == 0 && ctxt->myDoc != nullptr) {
            xmlEntityPtr entity = xmlGetDocEntity(ctxt->myDoc, name);
            if (entity != nullptr && entity->name == name &&
                entity->etype == XML_INTERNAL_GENERAL_ENTITY && entity->children == nullptr &&
                entity->owner == 0 && entity->content != nullptr &&
                xmlStrchr(entity->content, '<') == nullptr) {
                try {
                    build->expansions.emplace(
                        name, EventParser::Build::Expansion{entity, std::move(build->pending)});
                    entity->children = &build->keptExpansion;
                } catch (...) {  // then libxml2 parses the text again at each reference
                }
            }
        }
        build->pending.clear();
        build->pendingPlain = true;
    }

    static void cdataBlock(void* ctx, const xmlChar* text, int length) {
        EventParser* parser = liveParserOf(ctx);
        if (parser == nullptr) return;
        noteMarkupInExpansion(*parser, ctx);
        buildStep(*parser, [&](EventParser::Build& build) {
            streaming::cdataBlock(build.builder, text, length, build.policy.preservesCData());
        });
    }

    // Where the prolog ends, for the declaration's text.
    static void notePrologEnd(EventParser& parser, EventParser::Build& build, void* ctx) {
        if (ctx == parser.context_)
            build.doctype.notePrologEnd(*static_cast<xmlParserCtxtPtr>(ctx));
    }

    // Inside the internal subset they belong to the DTD, which the build takes as written.
    static void comment(void* ctx, const xmlChar* text) {
        EventParser* parser = liveParserOf(ctx);
        if (parser == nullptr || static_cast<xmlParserCtxtPtr>(ctx)->inSubset != 0) return;
        noteMarkupInExpansion(*parser, ctx);
        buildStep(*parser, [&](EventParser::Build& build) {
            streaming::comment(build.builder, text);
            notePrologEnd(*parser, build, ctx);
        });
    }

    static void processingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
        EventParser* parser = liveParserOf(ctx);
        if (parser == nullptr || static_cast<xmlParserCtxtPtr>(ctx)->inSubset != 0) return;
        noteMarkupInExpansion(*parser, ctx);
        buildStep(*parser, [&](EventParser::Build& build) {
            streaming::processingInstruction(build.builder, target, data);
            notePrologEnd(*parser, build, ctx);
        });
    }

    // ---- the document type declaration, while the document is built

    // After the XML declaration, once the input's encoding is settled: the
    // parser's own input, held whole in memory, is read to its end.
    static void startDocument(void* ctx) {
        xmlSAX2StartDocument(ctx);
        EventParser* parser = liveParserOf(ctx);
        if (parser == nullptr) return;
        if (ctx == parser->context_) readNoMoreInput(*parser->context_);
        buildStep(*parser, [&](EventParser::Build& build) { notePrologEnd(*parser, build, ctx); });
    }

    static void internalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId,
                               const xmlChar* systemId) {
        xmlSAX2InternalSubset(ctx, name, externalId, systemId);
        EventParser* parser = liveParserOf(ctx);
        if (parser == nullptr) return;
        buildStep(*parser, [&](EventParser::Build& build) {
            build.doctype.noteDeclaration(build.builder.document().childCount());
        });
    }

    // After the internal subset; the external one is never read. A document
    // the load policy judges by validation is left to the loader.
    static void externalSubset(void* ctx, const xmlChar*, const xmlChar* externalId,
                               const xmlChar* systemId) {
        EventParser* parser = liveParserOf(ctx);
        if (parser == nullptr) return;
        const auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
        buildStep(*parser, [&](EventParser::Build& build) {
            build.doctype.keepText(*ctxt);
            if (parser->entities_ == nullptr ||
                build.policy.validates(*ctxt, externalId, systemId, *parser->entities_) ||
                build.doctype.text().empty() ||
                !LoadPolicy::takeDeclaredContent(*ctxt, build.builder)) {
                build.abandoned = true;
                return;
            }
            build.doctypeRead = true;
        });
    }

    // An entity's text that refers to an entity other than the five predefined
    // ones: its expansions are not counted alike by this parse and the loader's.
    // Every declaration is looked at, also one libxml2 ignores as a repeat.
    static void entityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                           const xmlChar* systemId, xmlChar* content) {
        declareInternalEntitiesOnly(ctx, name, type, publicId, systemId, content);
        EventParser* parser = liveParserOf(ctx);
        if (parser == nullptr || parser->build_ == nullptr || content == nullptr ||
            type != XML_INTERNAL_GENERAL_ENTITY)
            return;
        static const char* const kPredefined[] = {"lt;", "gt;", "amp;", "apos;", "quot;"};
        for (const xmlChar* at = xmlStrchr(content, '&'); at != nullptr;
             at = xmlStrchr(at + 1, '&')) {
            if (at[1] == '#') continue;
            bool predefined = false;
            for (const char* other : kPredefined) {
                const auto* text = reinterpret_cast<const xmlChar*>(other);
                predefined = predefined || xmlStrncmp(at + 1, text, xmlStrlen(text)) == 0;
            }
            if (!predefined) parser->build_->nestedEntities = true;
        }
    }

    static void buildInto(xmlSAXHandler* sax) {
        sax->characters = &characters;
        sax->ignorableWhitespace = &characters;  // libxml2 then never judges blanks itself
        sax->cdataBlock = &cdataBlock;
        sax->comment = &comment;
        sax->processingInstruction = &processingInstruction;
        sax->reference = &reference;
        sax->startDocument = &startDocument;
        sax->internalSubset = &internalSubset;
        sax->externalSubset = &externalSubset;
        sax->entityDecl = &entityDecl;
    }

    // Every error and warning counts for the build: an entity expanded with
    // one is not replayed, and a reference to an entity of a DTD that is never
    // read makes the loader refuse the document.
    static void noteForBuild(void* ctx, const xmlError& error) {
        const auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
        auto* parser = ctxt != nullptr ? static_cast<EventParser*>(ctxt->_private) : nullptr;
        if (parser == nullptr || parser->build_ == nullptr) return;
        EventParser::Build& build = *parser->build_;
        ++build.errors;
        if (error.code == XML_WAR_UNDECLARED_ENTITY && !build.finished) build.abandoned = true;
    }

    // Warnings stay silent, and so do namespace errors: names are taken as
    // written. Other errors reach the handler, never stderr.
    static void structuredError(void* ctx, xmlErrorPtr error) {
        if (error == nullptr) return;
        noteForBuild(ctx, *error);
        if (error->level < XML_ERR_ERROR || error->domain == XML_FROM_NAMESPACE) return;
        if (EventParser* parser = liveParserOf(ctx))
            parser->noteError(error->code, error->level == XML_ERR_FATAL, error);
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
        sax->startDocument = &startDocument;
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
    data_ = data;
    size_ = size;
    return true;
}

bool EventParser::buildDocument(unsigned long loadOptions) noexcept {
    if (context_ == nullptr || build_ != nullptr) return false;
    build_.reset(new (std::nothrow) Build(loadOptions));
    if (build_ == nullptr) return false;
    build_->doctype.setInput(data_, size_);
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
    Document& document = build_->builder.document();
    if (!LoadPolicy::takeDeclarations(*context_, build_->doctype, document)) return {};
    document.noteSourceSize(build_->end);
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
        if (build_ != nullptr) build_->restoreEntities();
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
void EventParser::noteError(long code, bool fatal, const xmlError* error) noexcept {
    // libxml2's own amplification and loop check: refused as ours is.
    if (code == XML_ERR_ENTITY_LOOP) entityLimitExceeded_ = true;
    if (code == XML_ERR_NO_MEMORY) outOfMemory_ = true;
    if (error_ == 0 || (fatal && !errorIsFatal_)) {
        error_ = code;
        errorIsFatal_ = fatal;
    }
    diagnostic_.message.clear();
    if (error != nullptr) {
        try {
            diagnostic_ = diagnosticOf(*error);
        } catch (...) {  // only the words are lost
            diagnostic_.message.clear();
        }
    }
    handler_->parseErrorOccurred(*this, code);
}

}  // namespace engine
}  // namespace zorvik
