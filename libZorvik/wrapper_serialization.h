// How the document wrapper serializes its document: the writer's options
// for it, the room a write makes up front, what a size query keeps for the
// fill after it, and the checks that a container reads back as written.
#ifndef ZORVIK_ADAPTER_WRAPPER_SERIALIZATION_H
#define ZORVIK_ADAPTER_WRAPPER_SERIALIZATION_H

#include <cstddef>
#include <string>

#include "engine/node.h"
#include "engine/text_measure.h"
#include "libZorvik/kept_text.h"
#include "zorvik/zorvik_domDoc.hpp"

namespace zorvik {
namespace adapter {

// One call's serialization of a wrapper's document: it starts with the room
// the last write took, takes what a size query kept for it, and at its end
// notes the length it wrote and keeps what the caller asks for the next
// call. Every failure is logged with its reason.
class Serialization {
public:
    Serialization(const CZorvik_DomDoc& wrapper, engine::Document& document) noexcept
        : wrapper_(wrapper), document_(document) {}
    ~Serialization();
    Serialization(const Serialization&) = delete;
    Serialization& operator=(const Serialization&) = delete;

    // The document's bytes and their measure, as a size query left them or
    // made afresh; false when they cannot be made.
    bool bytes(std::string& text, engine::TextMeasure& measure);
    // The bytes made afresh, whatever a size query left.
    bool freshBytes(std::string& text, engine::TextMeasure& measure);

    // The container text as a size query left it for the fill, or afresh:
    // its bytes (`holdsBytes` true), or only its measure when it is to be
    // written straight into the caller's buffer. False when it cannot be
    // written.
    bool container(std::string& text, engine::TextMeasure& measure, bool& holdsBytes);
    // Exactly the measured bytes, straight into the caller's buffer.
    bool into(unsigned char* buffer, size_t size);

    // For the call that follows a size query: the bytes, or the measure alone.
    void keepBytes(std::string&& text, const engine::TextMeasure& measure);
    void keepMeasure(const engine::TextMeasure& measure);

private:
    enum class MeasureOutcome { Measured, Failed, NeedsBytes };

    void takeKept(kept_text::Form wanted);
    bool make(std::string& text, engine::TextMeasure& measure, size_t sizeBound = 0,
              bool* tooLong = nullptr);
    MeasureOutcome measured(engine::TextMeasure& measure);
    void wrote(size_t size) noexcept;

    const CZorvik_DomDoc& wrapper_;
    engine::Document& document_;
    kept_text::Taken taken_;
    bool written_ = false;  // a write or measure to note at the end
    size_t writtenSize_ = 0;
    bool kept_ = false;  // noted already, with what was kept
};

// A container is cut behind the first end marker: it reads back as written
// only when that is the root's end tag and nothing follows it. False, with
// the reason logged, when text of this measure cannot travel so.
bool travelsAsContainer(const engine::TextMeasure& measure, const engine::Document& document);

}  // namespace adapter
}  // namespace zorvik

#endif
