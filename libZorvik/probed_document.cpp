#include "libZorvik/probed_document.h"

#include "libZorvik/document_loading.h"
#include "libZorvik/kept_text.h"

namespace zorvik {
namespace adapter {

ProbedDocument::~ProbedDocument() {
    if (document_ != nullptr) document_->release();
}

bool ProbedDocument::storeInto(CZorvik_DomDoc& doc, const char* xml,
                               unsigned long xmlSize) noexcept {
    if (document_ == nullptr || xmlSize != end_ || !takesAsXmlText(xml, xmlSize)) return false;
    // As every load keeps its document.
    kept_text::forget(doc);
    keepDocument(engine::Ref<engine::Document>::adopt(document_), doc.m_pXMLdata);
    document_ = nullptr;
    return true;
}

}  // namespace adapter
}  // namespace zorvik
