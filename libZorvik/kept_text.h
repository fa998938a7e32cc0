// What the serializations of a document wrapper leave for the calls that
// follow: the bytes or measure a size query made, for the fill after it,
// and the length the document was last written at, the room a write makes
// up front. Kept by the adapter beside the wrapper (whose members the
// interface fixes), per wrapper and for the document it holds; what was
// made at one edit generation is handed out only while the document
// stands there.
#ifndef ZORVIK_ADAPTER_KEPT_TEXT_H
#define ZORVIK_ADAPTER_KEPT_TEXT_H

#include <cstddef>
#include <string>

#include "engine/node.h"
#include "engine/text_measure.h"
#include "zorvik/zorvik_domDoc.hpp"

namespace zorvik {
namespace adapter {
namespace kept_text {

// Bytes made from the document with their measure, or a measure alone, for
// one later use; keeping gives up what was kept before. When memory runs
// out nothing is kept, and the next call makes the text afresh.
void keepBytes(const CZorvik_DomDoc& wrapper, engine::Document& document, std::string&& bytes,
               const engine::TextMeasure& measure) noexcept;
void keepMeasure(const CZorvik_DomDoc& wrapper, engine::Document& document,
                 const engine::TextMeasure& measure) noexcept;
// Handed out once: false when none is kept for this document, or it changed since.
bool takeBytes(const CZorvik_DomDoc& wrapper, const engine::Document& document, std::string& bytes,
               engine::TextMeasure& measure) noexcept;
bool takeMeasure(const CZorvik_DomDoc& wrapper, const engine::Document& document,
                 engine::TextMeasure& measure) noexcept;

// The length of the document's last serialization by this wrapper; false
// before the first.
void noteWrittenSize(const CZorvik_DomDoc& wrapper, engine::Document& document,
                     size_t size) noexcept;
bool writtenSize(const CZorvik_DomDoc& wrapper, const engine::Document& document,
                 size_t& size) noexcept;

// Everything kept for the wrapper goes: its destructor, a new document.
void forget(const CZorvik_DomDoc& wrapper) noexcept;

// How many wrappers have something kept, so that tests see none stay behind.
size_t wrappersWithKeptText() noexcept;

}  // namespace kept_text
}  // namespace adapter
}  // namespace zorvik

#endif
