// The delegate of the document end probe: it follows the event parser's
// events to learn whether the root element closes, and where.
#ifndef ZORVIK_SAXDOC_H
#define ZORVIK_SAXDOC_H

#include "engine/event_parser.h"

class zorvik_SaxDelegate final : public zorvik::engine::EventHandler {
public:
    zorvik_SaxDelegate() = default;
    ~zorvik_SaxDelegate();
    zorvik_SaxDelegate(const zorvik_SaxDelegate&) = delete;
    zorvik_SaxDelegate& operator=(const zorvik_SaxDelegate&) = delete;

    void didStartElement(zorvik::engine::EventParser& parser, const char* name) noexcept override;
    void didEndElement(zorvik::engine::EventParser& parser, const char* name) noexcept override;
    void parseErrorOccurred(zorvik::engine::EventParser& parser, long code) noexcept override;
    void didEndDocument(zorvik::engine::EventParser& parser) noexcept override;

    unsigned long finishedLine() const { return state_.finishedLine; }
    unsigned long finishedColumn() const { return state_.finishedColumn; }
    bool isFinishedRead() const { return state_.isFinishedRead; }
    bool isRootClosedOrStopped() const { return state_.isRootClosedOrStopped; }
    bool isParseStarted() const { return state_.isParseStarted; }

private:
    // Events after the root has closed may add flags, never clear one.
    struct State {
        char* rootElementName = nullptr;  // owned; the first element that started
        unsigned long finishedLine = 0;   // position at the end of the root element
        unsigned long finishedColumn = 0;
        bool isFinishedRead = false;         // the root closed, or the document ended without error
        bool isRootClosedOrStopped = false;  // the root closed, or the parse stopped on an error
        bool isParseStarted = false;         // an element has started
        long depth = 0;                      // elements open at the moment
    } state_;
};

#endif
