/*
 * Carries one document reference from a probe's parse to a wrapper, or releases it if no load
 * takes it.
 */
#include "libZorvik/probed_document.h"

#include "libZorvik/document_loading.h"
#include "libZorvik/kept_text.h"

namespace zorvik {
namespace adapter {

ProbedDocument::~ProbedDocument() {
    if (document_ != nullptr) document_->release();
}

bool ProbedDocument::fitsXmlPart(const unsigned char* xml, unsigned long xmlSize) noexcept {
    fits_ = document_ != nullptr && xmlSize == end_ && takesAsXmlBytes(xml, xmlSize);
    return fits_;
}

bool ProbedDocument::storeInto(CZorvik_DomDoc& doc) noexcept {
    if (document_ == nullptr || !fits_) return false;
    // As every load keeps its document.
    kept_text::forget(doc);
    keepDocument(engine::Ref<engine::Document>::adopt(document_), doc.m_pXMLdata);
    // The reference was adopted above, so the destructor must not release it again; a second call
    // returns false.
    document_ = nullptr;
    return true;
}

}  // namespace adapter
}  // namespace zorvik
