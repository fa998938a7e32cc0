// What a writer must know of a document's text before it is made, so that
// the bytes can go straight into a buffer of their size.
#ifndef ZORVIK_ENGINE_TEXT_MEASURE_H
#define ZORVIK_ENGINE_TEXT_MEASURE_H

#include <cstddef>

namespace zorvik {
namespace engine {

// The end tag "</name>" of WriterOptions::guardedName is the guarded end
// tag; without a guarded name both flags stay false.
struct TextMeasure {
    size_t size = 0;
    bool endsWithGuardedEndTag = false;  // its last bytes are the guarded end tag
    // The guarded end tag stands in a comment, instruction or the DTD,
    // which are written as the tree holds them.
    bool guardedEndTagInside = false;
};

}  // namespace engine
}  // namespace zorvik

#endif
