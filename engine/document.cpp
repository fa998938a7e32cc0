// The document node: the declaration's values, the DTD, the kept bytes of
// the last serialization and the XPath view made of the tree.
#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/node.h"
#include "engine/xpath_view.h"

namespace zorvik {
namespace engine {

Document::Document() noexcept : ParentNode(Kind::Document, false) { document_ = this; }

Ref<Document> Document::make() noexcept {
    Document* document = new (std::nothrow) Document();
    if (document != nullptr) countNodesMade(1);
    return Ref<Document>::adopt(document);
}

Element* Document::rootElement() const noexcept {
    for (Node* child : children()) {
        if (Element* element = child->asElement()) return element;
    }
    return nullptr;
}

bool Document::setVersion(std::string_view version) noexcept {
    try {
        version_.assign(version);
        changed();
        return true;
    } catch (...) {
        return false;
    }
}

bool Document::setCharacterEncoding(std::string_view encoding) noexcept {
    try {
        encoding_.assign(encoding);
        changed();
        return true;
    } catch (...) {
        return false;
    }
}

void Document::setStandalone(bool standalone) noexcept {
    standalone_ = standalone;
    changed();
}

void Document::setDTD(Ref<LeafNode> dtd) noexcept {
    dtd_ = std::move(dtd);
    changed();
}

void Document::keepBytes(std::string&& bytes, const TextMeasure& measure) const noexcept {
    keptBytes_ = std::move(bytes);
    keptMeasure_ = measure;
    keptGeneration_ = editGeneration_;
    kept_ = Kept::Bytes;
}

void Document::keepMeasure(const TextMeasure& measure) const noexcept {
    std::string().swap(keptBytes_);
    keptMeasure_ = measure;
    keptGeneration_ = editGeneration_;
    kept_ = Kept::Measure;
}

bool Document::takeBytes(std::string& bytes, TextMeasure& measure) const noexcept {
    if (kept_ != Kept::Bytes) return false;
    kept_ = Kept::Nothing;
    std::string kept;
    kept.swap(keptBytes_);  // stale or not, they go now
    if (keptGeneration_ != editGeneration_) return false;
    bytes.swap(kept);
    measure = keptMeasure_;
    return true;
}

bool Document::takeMeasure(TextMeasure& measure) const noexcept {
    if (kept_ != Kept::Measure) return false;
    kept_ = Kept::Nothing;
    if (keptGeneration_ != editGeneration_) return false;
    measure = keptMeasure_;
    return true;
}

bool Document::declaresTextContent(const std::string& elementName) const noexcept {
    return std::binary_search(textContentElements_.begin(), textContentElements_.end(),
                              elementName);
}

void Document::setTextContentElements(std::vector<std::string> names) noexcept {
    std::sort(names.begin(), names.end());
    textContentElements_ = std::move(names);
}

void Document::setView(XPathView* view) noexcept {
    if (view == view_) return;
    delete view_;
    view_ = view;
}

Ref<Node> Document::shallowCopy() const {
    Ref<Document> copied = orThrow(make());
    copied->version_ = version_;
    copied->encoding_ = encoding_;
    copied->standalone_ = standalone_;
    if (dtd_) copied->dtd_ = orThrow(LeafNode::make(Kind::DTD, *dtd_->name(), dtd_->value()));
    copied->dtdPosition_ = dtdPosition_;
    copied->textContentElements_ = textContentElements_;
    return copied;
}

void Document::releaseOwned(Node*& pending) noexcept {
    setView(nullptr);
    ParentNode::releaseOwned(pending);
}

}  // namespace engine
}  // namespace zorvik
