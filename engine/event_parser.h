// The event parser: libxml2's SAX parser over one byte buffer, reporting the
// start and end of each element (names as written, prefixes included), each
// parse error, and the end of the document with the error the parse ended with.
#ifndef ZORVIK_ENGINE_EVENT_PARSER_H
#define ZORVIK_ENGINE_EVENT_PARSER_H

#include <memory>
#include <string>

#include "engine/node.h"
#include "engine/parse_diagnostic.h"

struct _xmlParserCtxt;

namespace zorvik {
namespace xml_setup {
class EntityBudget;
}
}  // namespace zorvik

namespace zorvik {
namespace engine {

class EventParser;

// Receives the events of one parse on the parsing thread, before parse() returns.
class EventHandler {
public:
    virtual void didStartElement(EventParser& parser, const char* name) noexcept = 0;
    virtual void didEndElement(EventParser& parser, const char* name) noexcept = 0;
    virtual void parseErrorOccurred(EventParser& parser, long code) noexcept = 0;
    virtual void didEndDocument(EventParser& parser) noexcept = 0;

protected:
    ~EventHandler() = default;
};

class EventParser {
public:
    // libxml2's error numbers that callers test.
    static constexpr long kPrematureDocumentEnd = 5;  // also given for content after the root
    static constexpr long kAbortedByHandler = 512;

    EventParser() noexcept;
    ~EventParser();
    EventParser(const EventParser&) = delete;
    EventParser& operator=(const EventParser&) = delete;

    // Makes the parser over a private copy of the bytes; false when it cannot be made.
    [[nodiscard]] bool open(const unsigned char* data, unsigned long size) noexcept;
    // Runs the whole parse; every event reaches handler before it returns.
    // True when the parse ended without error.
    bool parse(EventHandler& handler) noexcept;
    // From inside an event: no further events but the end of the document.
    void abortParsing() noexcept;

    // Before parse(): the content events also build the document that the
    // loader (with these load options) makes of the bytes up to the end of
    // the first top-level element, where this parse can stand for the
    // loader's: no document type declaration the loader validates against,
    // no entity whose text refers to another, no encoding to convert and no
    // error before that end. False when the parser is not open or memory
    // runs out; the events the handler gets are the same either way.
    [[nodiscard]] bool buildDocument(unsigned long loadOptions) noexcept;
    // After parse(): that document, and in `end` the number of bytes up to
    // the end of that element; null when it could not be built so.
    [[nodiscard]] Ref<Document> takeDocument(unsigned long& end) noexcept;

    // Position in the document during an event, line counted from 1; 0 when unknown.
    unsigned long lineNumber() const noexcept;
    unsigned long columnNumber() const noexcept;
    // The error the parse ended with, or 0.
    long parserError() const noexcept;
    // During parseErrorOccurred: libxml2's words and place for that error;
    // no message for a stop of this parser's own (memory, entity limit).
    const ParseDiagnostic& errorDiagnostic() const noexcept { return diagnostic_; }
    // The parse was stopped because entities expanded past the limit (or
    // refer to themselves).
    bool entityLimitExceeded() const noexcept { return entityLimitExceeded_; }
    // Memory ran out during the parse: the input was not read to its end.
    bool outOfMemory() const noexcept { return outOfMemory_; }

private:
    friend struct EventDispatch;
    struct Build;

    void noteError(long code, bool fatal, const _xmlError* error = nullptr) noexcept;
    void halt(long code) noexcept;

    _xmlParserCtxt* context_ = nullptr;
    EventHandler* handler_ = nullptr;
    std::string qualifiedName_;   // reused for prefixed names
    ParseDiagnostic diagnostic_;  // of the error being reported
    long error_ = 0;
    bool errorIsFatal_ = false;
    bool halted_ = false;   // no further events
    bool aborted_ = false;  // halted by the handler
    bool entityLimitExceeded_ = false;
    bool outOfMemory_ = false;
    const xml_setup::EntityBudget* entities_ = nullptr;  // during parse()
    const unsigned char* data_ = nullptr;                // the caller's bytes, until parse() ends
    unsigned long size_ = 0;
    std::unique_ptr<Build> build_;
};

}  // namespace engine
}  // namespace zorvik

#endif
