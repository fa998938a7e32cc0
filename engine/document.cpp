// The document node: the declaration's values, the DTD and its place, the
// elements declared to hold text and the attributes declared of type ID.
#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/node.h"

namespace zorvik {
namespace engine {

// Holds what belongs to a document as a whole, apart from its child list. The constructor points
// document_ at the node itself, so a document is its own owner document. The setters for text
// content elements and ID attributes sort their lists on the way in, and the two lookups binary
// search them, so neither list may be filled unsorted. shallowCopy() starts from make() and
// carries these values over, but not the children.
Document::Document() noexcept : ParentNode(Kind::Document, false) { document_ = this; }

Ref<Document> Document::make() noexcept {
    Document* document = new (std::nothrow) Document();
    // A failed allocation is not counted and comes back as an empty Ref.
    if (document != nullptr) countNodesMade(1);
    return Ref<Document>::adopt(document);
}

Element* Document::rootElement() const noexcept {
    // Children that are not elements, such as a comment before the root, are skipped.
    for (Node* child : children()) {
        if (Element* element = child->asElement()) return element;
    }
    return nullptr;
}

bool Document::setVersion(std::string_view version) noexcept {
    try {
        version_.assign(version);
        // Reached only once the assignment has succeeded; if it throws, the old version stays and
        // the caller gets false.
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

bool Document::declaresId(std::string_view elementName,
                          std::string_view attributeName) const noexcept {
    return std::binary_search(
        idAttributes_.begin(), idAttributes_.end(), std::make_pair(elementName, attributeName),
        [](const auto& a, const auto& b) {
            // Must order pairs as the plain sort in setIdAttributes() does: element name first,
            // then attribute name, so ("a", "ref") comes before ("b", "id"). Comparing views
            // avoids building strings for the lookup.
            const std::string_view elementA(a.first), elementB(b.first);
            return elementA != elementB ? elementA < elementB
                                        : std::string_view(a.second) < std::string_view(b.second);
        });
}

void Document::setIdAttributes(std::vector<std::pair<std::string, std::string>> names) noexcept {
    std::sort(names.begin(), names.end());
    idAttributes_ = std::move(names);
}

void Document::setTextContentElements(std::vector<std::string> names) noexcept {
    std::sort(names.begin(), names.end());
    textContentElements_ = std::move(names);
    changed();
}

Ref<Node> Document::shallowCopy() const {
    Ref<Document> copied = orThrow(make());
    copied->version_ = version_;
    copied->encoding_ = encoding_;
    copied->standalone_ = standalone_;
    // The copy gets a DTD node of its own instead of sharing this one.
    if (dtd_) copied->dtd_ = orThrow(LeafNode::make(Kind::DTD, *dtd_->name(), dtd_->value()));
    copied->dtdPosition_ = dtdPosition_;
    // Both lists are already sorted, so the copy can search them as they are.
    copied->textContentElements_ = textContentElements_;
    copied->idAttributes_ = idAttributes_;
    return copied;
}

}  // namespace engine
}  // namespace zorvik
