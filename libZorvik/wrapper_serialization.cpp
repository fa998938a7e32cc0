/*
 * Turns a wrapper's document into bytes or into a measure of them, reusing what an earlier call
 * kept when the document has not changed. Each public request first takes the kept state, which
 * also brings the last written length, and then falls back to make or measured; these record the
 * new length through wrote. The length reaches the table either with keepBytes or keepMeasure, or
 * in the destructor when neither was called. All writes and measures use the same options from
 * writerOptions, so a measure holds for the write that follows it. travelsAsContainer then judges
 * a finished measure.
 */
#include "libZorvik/wrapper_serialization.h"

#include <utility>

#include "common_api.h"
#include "engine/xml_writer.h"
#include "libZorvik/container_format.h"
#include "plinth/xml_chars.h"

namespace zorvik {
namespace adapter {

using engine::Document;
using engine::Element;
using engine::TextMeasure;
using engine::WriteReport;
using engine::WriterOptions;

namespace {

// The platform's serialize option bits for every write of a wrapper.
constexpr unsigned long kSerializeOptions =
    engine::kPrettyPrint | engine::kIncludeContentTypeDeclaration;
// Stops the build if the two flags no longer add up to the value expected here.
static_assert(kSerializeOptions == 0x60000, "platform option values");

// Serialized documents declare version and encoding only, and an element
// named as the container's root never ends below it like the root, whose
// end tag ends a container.
WriterOptions writerOptions() {
    WriterOptions options = WriterOptions::fromPlatformBits(kSerializeOptions);
    options.standalone = engine::StandaloneDeclaration::Omitted;
    options.guardedName = container::kRootName;
    return options;
}

// Why the writer would not write the document.
void logUnwritable(const Document& document, const WriteReport& report) {
    using engine::Unreadable;
    switch (report.unreadable) {
    case Unreadable::Character:
    case Unreadable::NotUtf8: {
        char reason[80];
        plinth::detail::describeCharXmlCannotCarry(
            report.unreadable == Unreadable::NotUtf8 ? plinth::detail::kNotUtf8 : report.codePoint,
            reason, sizeof reason);
        ZV_LOG('e', 0, "The document cannot be written: %s", reason);
        return;
    }
    case Unreadable::Name:
        ZV_LOG('e', 0,
               "The document cannot be written: an element, attribute, namespace or processing "
               "instruction name is not an XML name.");
        return;
    case Unreadable::Comment:
        ZV_LOG('e', 0,
               "The document cannot be written: a comment holds \"--\" or ends with \"-\".");
        return;
    case Unreadable::Instruction:
        ZV_LOG('e', 0,
               "The document cannot be written: a processing instruction's target is xml, or "
               "its text holds \"?>\".");
        return;
    case Unreadable::Version:
        ZV_LOG('e', 0, "The document cannot be written: its version is not 1.x.");
        return;
    case Unreadable::Encoding:
        ZV_LOG('e', 0,
               "The document cannot be written: its encoding[%s] is not one a parser reads.",
               document.characterEncoding().c_str());
        return;
    case Unreadable::None: break;
    }
    // Reached only when no unreadable construct was reported. A plain TooLong failure therefore
    // logs nothing, which suits container, as it goes on to measure instead.
    if (report.failure == engine::WriteFailure::Unencodable)
        ZV_LOG('e', 0,
               "The text cannot be written in its declared encoding[%s]: a name, comment, "
               "processing instruction or the DTD holds characters it cannot carry in 7-bit "
               "bytes, or it does not write ASCII as ASCII.",
               document.characterEncoding().c_str());
}

}  // namespace

// Form::Nothing updates the length alone and leaves kept text in place. The wrapper and document
// are held by reference and must outlive this object.
Serialization::~Serialization() {
    if (written_ && !kept_)
        kept_text::keep(wrapper_, document_, writtenSize_, kept_text::Form::Nothing);
}

void Serialization::takeKept(kept_text::Form wanted) {
    taken_ = kept_text::take(wrapper_, document_, wanted);
}

void Serialization::wrote(size_t size) noexcept {
    written_ = true;
    writtenSize_ = size;
}

bool Serialization::bytes(std::string& text, TextMeasure& measure) {
    // A kept measure does not satisfy this request: it stays in the table and the bytes are made
    // anew.
    takeKept(kept_text::Form::Bytes);
    if (taken_.form == kept_text::Form::Bytes) {
        text.swap(taken_.bytes);
        measure = taken_.measure;
        return true;
    }
    return make(text, measure);
}

bool Serialization::freshBytes(std::string& text, TextMeasure& measure) {
    // Nothing is taken out here, but the call still fetches the last written length, which make
    // uses as its expected size.
    takeKept(kept_text::Form::Nothing);
    return make(text, measure);
}

// Tries the cheapest source first: a kept measure, then kept bytes, then new work. Text expected
// to reach kWriteStraightFrom is measured rather than built, so that no second copy of a large
// document is held; shorter text is built as a string. `holdsBytes` tells the caller whether
// `text` is filled or into must still be called.
bool Serialization::container(std::string& text, TextMeasure& measure, bool& holdsBytes) {
    holdsBytes = false;
    takeKept(kept_text::Form::Measure);
    if (taken_.form == kept_text::Form::Measure) {
        measure = taken_.measure;
        return true;
    }
    if (taken_.form == kept_text::Form::Bytes) {
        text.swap(taken_.bytes);
        measure = taken_.measure;
        holdsBytes = true;
        return true;
    }
    // Before the first write the length of the source is the only estimate there is.
    const size_t expected = taken_.sizeKnown ? taken_.writtenSize : document_.sourceSize();
    if (expected >= engine::kWriteStraightFrom) {
        const MeasureOutcome outcome = measured(measure);
        // NeedsBytes alone falls through to make; a failed measure has been logged already and
        // ends the call.
        if (outcome != MeasureOutcome::NeedsBytes) return outcome == MeasureOutcome::Measured;
    }
    holdsBytes = true;
    // Never written yet, a document can write many times the length it was
    // read from (indentation of a deep tree): past the size written
    // straight, the string is given up for a measure.
    bool tooLong = false;
    if (make(text, measure, taken_.sizeKnown ? 0 : engine::kWriteStraightFrom, &tooLong))
        return true;
    // A failure for a reason other than length is final, since measuring would not remove it.
    if (!tooLong) return false;
    const MeasureOutcome outcome = measured(measure);
    if (outcome != MeasureOutcome::NeedsBytes) {
        holdsBytes = false;
        return outcome == MeasureOutcome::Measured;
    }
    return make(text, measure);  // its bytes are known only once made
}

// `size` must come from a measure of the document as it stands now. The length is not recorded
// here, because it was when the measure was made or kept.
bool Serialization::into(unsigned char* buffer, size_t size) {
    return engine::writeXMLDataInto(document_, writerOptions(), buffer, size);
}

void Serialization::keepBytes(std::string&& text, const TextMeasure& measure) {
    // Set so that the destructor does not take the table's lock again for a length that is noted
    // here.
    kept_ = true;
    kept_text::keep(wrapper_, document_, measure.size, kept_text::Form::Bytes, std::move(text),
                    measure);
}

void Serialization::keepMeasure(const TextMeasure& measure) {
    kept_ = true;
    kept_text::keep(wrapper_, document_, measure.size, kept_text::Form::Measure, std::string(),
                    measure);
}

// The bytes and their measure, made afresh; false when the engine cannot
// write them, or (`tooLong`) when they outgrew `sizeBound`.
bool Serialization::make(std::string& text, TextMeasure& measure, size_t sizeBound, bool* tooLong) {
    WriterOptions options = writerOptions();
    // Without an earlier write the option keeps its default.
    if (taken_.sizeKnown) options.expectedSize = taken_.writtenSize;
    options.sizeBound = sizeBound;
    WriteReport report;
    if (engine::XMLDataWithOptions(document_, options, text, &report)) {
        measure = report.measure;
        wrote(text.size());
        return true;
    }
    // `tooLong` is written only on failure, so the caller sets it to false beforehand.
    if (tooLong != nullptr) *tooLong = report.failure == engine::WriteFailure::TooLong;
    logUnwritable(document_, report);
    return false;
}

Serialization::MeasureOutcome Serialization::measured(TextMeasure& measure) {
    WriteReport report;
    if (engine::measureXMLData(document_, writerOptions(), report)) {
        measure = report.measure;
        wrote(measure.size);
        return MeasureOutcome::Measured;
    }
    // Not logged, because the caller can still succeed by making the bytes.
    if (report.failure == engine::WriteFailure::NotMeasurable) return MeasureOutcome::NeedsBytes;
    logUnwritable(document_, report);
    return MeasureOutcome::Failed;
}

// With the container's root, whose end tag is the marker, the first one
// ends the text only when no other stands inside.
bool travelsAsContainer(const TextMeasure& measure, const Document& document) {
    // The two flags tested below concern the end tag of kRootName, the name writerOptions guards,
    // so they speak of this root only once its name is known to match.
    const Element* root = document.rootElement();
    if (root == nullptr || root->qualifiedName() != container::kRootName) {
        ZV_LOG('e', 0, "The root element is not %s: the container would not end where it does.",
               container::kRootName.data());
        return false;
    }
    // A comment after the root's end tag is enough to fail here.
    if (!measure.endsWithGuardedEndTag) {
        ZV_LOG('e', 0, "Nodes after the root element would read back as application data.");
        return false;
    }
    if (measure.guardedEndTagInside) {
        ZV_LOG('e', 0,
               "A comment, processing instruction or the DTD holds \"%s\": the container would "
               "end there.",
               container::kEndMarker.data());
        return false;
    }
    return true;
}

}  // namespace adapter
}  // namespace zorvik
