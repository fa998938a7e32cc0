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

    // The document was built from exactly the xmlSize bytes of the XML part
    // and LoadXMLData would take them (UTF-8 without NUL): the load needs
    // neither a copy of the text nor a parse of its own.
    bool fitsXmlPart(const unsigned char* xml, unsigned long xmlSize) noexcept;
    // Does what a successful LoadXMLData of that XML part does; false, with
    // the wrapper untouched, when it did not fit.
    bool storeInto(CZorvik_DomDoc& doc) noexcept;

private:
    friend unsigned int probeDocumentEnd(const unsigned char*, unsigned long, bool*, unsigned long*,
                                         unsigned long*, ProbedDocument*) noexcept;

    zorvik::engine::Document* document_ = nullptr;  // one reference, owned
    unsigned long end_ = 0;                         // bytes up to the root's end
    bool fits_ = false;                             // fitsXmlPart said so
};

}  // namespace adapter
}  // namespace zorvik

#endif
