// A document built by the probe's own parse of a container, so that loading
// the container's XML part needs no second parse. No engine type crosses
// this header.
#ifndef ZORVIK_ADAPTER_PROBED_DOCUMENT_H
#define ZORVIK_ADAPTER_PROBED_DOCUMENT_H

#include "zorvik/zorvik_domDoc.hpp"

namespace zorvik {
namespace adapter {

class ProbedDocument {
public:
    ProbedDocument() = default;
    ~ProbedDocument();
    ProbedDocument(const ProbedDocument&) = delete;
    ProbedDocument& operator=(const ProbedDocument&) = delete;

    // Does what a successful LoadXMLData of the NUL-terminated `xml` does,
    // when the document was built from exactly its xmlSize bytes and
    // LoadXMLData would take them (UTF-8 without NUL). False, with the
    // wrapper untouched, leaves the load to LoadXMLData.
    bool storeInto(CZorvik_DomDoc& doc, const char* xml, unsigned long xmlSize) noexcept;

private:
    friend unsigned int probeDocumentEnd(const unsigned char*, unsigned long, bool*, unsigned long*,
                                         unsigned long*, ProbedDocument*) noexcept;

    zorvik::engine::Document* document_ = nullptr;  // one reference, owned
    unsigned long end_ = 0;                         // bytes up to the root's end
};

}  // namespace adapter
}  // namespace zorvik

#endif
