#include "libZorvik/zorvik_saxDoc.h"

#include "libZorvik/document_end_probe.h"
#include "libZorvik/document_loading.h"
#include "libZorvik/probed_document.h"
#include "engine/xml_parser.h"

#include <cstdlib>
#include <cstring>

#include "common_api.h"

using zorvik::engine::EventParser;

zorvik_SaxDelegate::~zorvik_SaxDelegate() { std::free(state_.rootElementName); }

void zorvik_SaxDelegate::didStartElement(EventParser& parser, const char* name) noexcept {
    ++state_.depth;
    if (state_.rootElementName == nullptr) {
        state_.rootElementName = strdup(name);
        if (state_.rootElementName == nullptr) {
            // Without the name the root's end cannot be recognised.
            parser.abortParsing();
            return;
        }
        state_.isParseStarted = true;
    }
    // A second top-level element: what follows is not ours to parse.
    if (state_.isFinishedRead) parser.abortParsing();
}

void zorvik_SaxDelegate::didEndElement(EventParser& parser, const char* name) noexcept {
    --state_.depth;
    if (state_.rootElementName == nullptr || state_.depth != 0 ||
        std::strcmp(name, state_.rootElementName) != 0)
        return;
    state_.isFinishedRead = true;
    state_.finishedLine = parser.lineNumber();
    state_.finishedColumn = parser.columnNumber();
    // Flagged here too, so that every closed root reports its position,
    // whether or not bytes follow it.
    state_.isRootClosedOrStopped = true;
}

void zorvik_SaxDelegate::parseErrorOccurred(EventParser& parser, long code) noexcept {
    // Trailing application data always produces an error: level 'd' only.
    ZV_LOG('d', 0, "NSXMLParser parseErrorOccurred[%ld]", code);
    // Bytes behind a closed root are the container's application data, not a
    // fault of the text: where and why is told only for a root still open.
    const zorvik::engine::ParseDiagnostic& diagnostic = parser.errorDiagnostic();
    if (!state_.isFinishedRead && !diagnostic.message.empty())
        ZV_LOG('d', 0, "XML parse error at line %d, column %d: %s", diagnostic.line,
               diagnostic.column, diagnostic.message.c_str());
    state_.isRootClosedOrStopped = true;
}

void zorvik_SaxDelegate::didEndDocument(EventParser& parser) noexcept {
    const long code = parser.parserError();
    if (code == 0) {
        state_.isFinishedRead = true;
        return;
    }
    ZV_LOG('d', 0, "NSXMLParser DocumentEndError[%ld]", code);
    if (code == EventParser::kPrematureDocumentEnd || code == EventParser::kAbortedByHandler)
        state_.isRootClosedOrStopped = true;
}

namespace zorvik {
namespace adapter {

unsigned int probeDocumentEnd(const unsigned char* data, unsigned long size, bool* isExistAppData,
                              unsigned long* finishedLine, unsigned long* finishedColumn,
                              ProbedDocument* alongside) noexcept {
    EventParser parser;
    if (!parser.open(data, size)) {
        ZV_LOG('e', 0, "[NSXMLParser initWithData:] failed. ");
        return kFailed;
    }
    // Without memory for the build the probe still runs; the load parses again.
    const bool building = alongside != nullptr && parser.buildDocument(kLoadOptions);
    zorvik_SaxDelegate delegate;
    parser.parse(delegate);
    // Refused input: where its root ends is no longer the question.
    if (parser.entityLimitExceeded()) {
        ZV_LOG('e', 0, "Entity expansion past the limit.");
        return kFailed;
    }
    // Nor for input that was not read to its end.
    if (parser.outOfMemory()) {
        ZV_LOG('e', 0, "[NSXMLParser parse] ran out of memory.");
        return kFailed;
    }
    if (building) {
        zorvik::engine::Ref<zorvik::engine::Document> built = parser.takeDocument(alongside->end_);
        if (alongside->document_ != nullptr) alongside->document_->release();
        alongside->document_ = built.leak();
    }

    if (!delegate.isFinishedRead()) return delegate.isParseStarted() ? kRootNotClosed : kFailed;
    *isExistAppData = delegate.isRootClosedOrStopped();
    *finishedLine = delegate.isRootClosedOrStopped() ? delegate.finishedLine() : 0;
    *finishedColumn = delegate.isRootClosedOrStopped() ? delegate.finishedColumn() : 0;
    return kOk;
}

}  // namespace adapter
}  // namespace zorvik
