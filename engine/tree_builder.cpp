#include "engine/tree_builder.h"

#include <new>
#include <utility>

namespace zorvik {
namespace engine {

namespace {

std::string textOrEmpty(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

void TreeBuilder::startDocument() {
    document_ = orThrow(Document::make());
    current_ = document_.get();
}

void TreeBuilder::append(Ref<Node> node) { current_->appendChild(std::move(node)); }

void TreeBuilder::startElement(std::string name) {
    Ref<Element> element = orThrow(Element::make(std::move(name), &slab_));
    ParentNode* opened = element.get();
    append(std::move(element));
    current_ = opened;
}

void TreeBuilder::addNamespace(std::string prefix, std::string uri) {
    openElement().appendOwned(
        Kind::Namespace,
        orThrow(LeafNode::make(Kind::Namespace, std::move(prefix), std::move(uri), false, &slab_)));
}

void TreeBuilder::expect(size_t namespaces, size_t attributes) {
    if (namespaces + attributes > 0 && !openElement().reserveOwned(namespaces + attributes))
        throw std::bad_alloc();
}

void TreeBuilder::addAttribute(std::string name, std::string value) {
    openElement().appendOwned(
        Kind::Attribute,
        orThrow(LeafNode::make(Kind::Attribute, std::move(name), std::move(value), false, &slab_)));
}

void TreeBuilder::endElement() { current_ = static_cast<ParentNode*>(current_->parent()); }

void TreeBuilder::text(const char* data, size_t length, bool cdata) {
    if (current_->kind() != Kind::Element) return;
    const NodeSpan children = current_->children();
    if (!children.empty()) {
        Node* last = children.back();
        if (last->kind() == Kind::Text && last->isCData() == cdata) {
            static_cast<LeafNode*>(last)->appendText(data, length);
            return;
        }
    }
    append(orThrow(LeafNode::makeUnnamed(Kind::Text, std::string(data, length), cdata, &slab_)));
}

void TreeBuilder::comment(const char* text) {
    append(orThrow(LeafNode::makeUnnamed(Kind::Comment, textOrEmpty(text), false, &slab_)));
}

void TreeBuilder::processingInstruction(const char* target, const char* data) {
    append(orThrow(LeafNode::make(Kind::ProcessingInstruction, textOrEmpty(target),
                                  textOrEmpty(data), false, &slab_)));
}

}  // namespace engine
}  // namespace zorvik
