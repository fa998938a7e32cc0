// What the serializations of a document wrapper leave for the calls that
// follow: the bytes or measure a size query made, for the fill after it,
// and the length the document was last written at, the room a write makes
// up front. Kept by the adapter beside the wrapper (whose members the
// interface fixes), per wrapper and for the document it holds; what was
// made at one edit generation is handed out only while the document
// stands there. One call of the wrapper takes and keeps in one step each,
// so that a small document pays little for the table's lock.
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

// What is kept for the fill after a size query: nothing, the bytes with
// their measure, or a measure alone (for bytes to be written straight).
enum class Form : unsigned char { Nothing, Bytes, Measure };

struct Taken {
    Form form = Form::Nothing;
    std::string bytes;  // with Form::Bytes
    engine::TextMeasure measure;
    bool sizeKnown = false;  // the document was written by this wrapper before
    size_t writtenSize = 0;  // the length of that last write
};

// The length last written, and what a size query kept for this document
// when it has not changed since and `wanted` takes its form (Bytes: bytes
// only; Measure: either; Nothing: none). What is taken is kept no more;
// stale, it goes too.
Taken take(const CZorvik_DomDoc& wrapper, const engine::Document& document, Form wanted) noexcept;

// Notes the length of a write, and keeps `form` (with its bytes and
// measure) for the next call in place of what was kept; Form::Nothing
// leaves what is kept as it is. When memory runs out nothing is kept, and
// the next call makes the text afresh.
void keep(const CZorvik_DomDoc& wrapper, engine::Document& document, size_t writtenSize, Form form,
          std::string&& bytes = std::string(),
          const engine::TextMeasure& measure = engine::TextMeasure()) noexcept;

// Everything kept for the wrapper goes: its destructor, a new document.
void forget(const CZorvik_DomDoc& wrapper) noexcept;

// How many wrappers have something kept, so that tests see none stay behind.
size_t wrappersWithKeptText() noexcept;

}  // namespace kept_text
}  // namespace adapter
}  // namespace zorvik

#endif
