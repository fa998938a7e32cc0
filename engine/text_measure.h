// What a writer of a container must know of a document's text before it is
// made: the writer measures it, and a document keeps the last measure.
#ifndef ZORVIK_ENGINE_TEXT_MEASURE_H
#define ZORVIK_ENGINE_TEXT_MEASURE_H

#include <cstddef>

namespace zorvik {
namespace engine {

struct TextMeasure {
    size_t size = 0;
    bool endsWithEndMarker = false;  // its last bytes are "</cmd>"
    // "</cmd>" stands in a comment, instruction, CDATA section or the DTD,
    // or ends an element below the root (when the choices let it).
    bool endMarkerInside = false;
};

}  // namespace engine
}  // namespace zorvik

#endif
