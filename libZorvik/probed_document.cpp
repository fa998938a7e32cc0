#include "libZorvik/probed_document.h"

#include <cstring>

#include "engine/node.h"
#include "libZorvik/kept_text.h"
#include "plinth/utf8_validity.h"

namespace zorvik {
namespace adapter {

ProbedDocument::~ProbedDocument() {
    if (document_ != nullptr) document_->release();
}

bool ProbedDocument::storeInto(CZorvik_DomDoc& doc, const char* xml,
                               unsigned long xmlSize) noexcept {
    if (document_ == nullptr || xml == nullptr || xmlSize != end_ ||
        std::memchr(xml, '\0', xmlSize) != nullptr ||
        !plinth::detail::isValidUtf8(reinterpret_cast<const unsigned char*>(xml), xmlSize))
        return false;
    // As after every load: the standalone flag is off.
    document_->setStandalone(false);
    kept_text::forget(doc);
    if (doc.m_pXMLdata != nullptr) doc.m_pXMLdata->release();
    doc.m_pXMLdata = document_;
    document_ = nullptr;
    return true;
}

}  // namespace adapter
}  // namespace zorvik
