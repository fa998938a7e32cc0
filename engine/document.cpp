// The document node: the declaration's values, the DTD and its place, the
// elements declared to hold text and the XPath view made of the tree.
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

void Document::setDTDPosition(size_t position) noexcept {
    dtdPosition_ = position;
    changed();
}

bool Document::declaresTextContent(const std::string& elementName) const noexcept {
    return std::binary_search(textContentElements_.begin(), textContentElements_.end(),
                              elementName);
}

void Document::setTextContentElements(std::vector<std::string> names) noexcept {
    std::sort(names.begin(), names.end());
    textContentElements_ = std::move(names);
    changed();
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
