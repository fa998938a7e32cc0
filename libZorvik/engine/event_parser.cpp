#include "zv_engine/event_parser.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <climits>

#include "zv_xml_setup/entity_budget.h"
#include "zv_xml_setup/libxml2_setup.h"

namespace zorvik {
namespace engine {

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

    static void startElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                             const xmlChar*, int, const xmlChar**, int, int, const xmlChar**) {
        EventParser* parser = liveParserOf(ctx);
        if (parser == nullptr) return;
        if (const char* name = qualifiedName(*parser, localname, prefix))
            parser->handler_->didStartElement(*parser, name);
    }

    static void endElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                           const xmlChar*) {
        EventParser* parser = liveParserOf(ctx);
        if (parser == nullptr) return;
        if (const char* name = qualifiedName(*parser, localname, prefix))
            parser->handler_->didEndElement(*parser, name);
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

EventParser::~EventParser() {
    if (context_ == nullptr) return;
    if (context_->myDoc != nullptr) xmlFreeDoc(context_->myDoc);
    context_->myDoc = nullptr;
    xmlFreeParserCtxt(context_);
}

bool EventParser::open(const unsigned char* data, unsigned long size) noexcept {
    if (context_ != nullptr || data == nullptr || size > static_cast<unsigned long>(INT_MAX))
        return false;
    initializeLibxml2();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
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

bool EventParser::parse(EventHandler& handler) noexcept {
    if (context_ == nullptr) return false;
    handler_ = &handler;
    {
        const QuietGenericErrors quiet;
        const EntityBudget entities(context_, size_);
        entities_ = &entities;
        xmlParseDocument(context_);
        entities_ = nullptr;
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
    if (error_ == 0 || (fatal && !errorIsFatal_)) {
        error_ = code;
        errorIsFatal_ = fatal;
    }
    handler_->parseErrorOccurred(*this, code);
}

}  // namespace engine
}  // namespace zorvik
