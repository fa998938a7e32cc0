#include "engine/tree_builder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace zorvik {
namespace engine {

namespace {

std::string_view textOrEmpty(const char* text) {
    return text != nullptr ? std::string_view(text) : std::string_view();
}

}  // namespace

void TreeBuilder::startDocument() {
    document_ = orThrow(Document::make());
    current_ = document_.get();
}

void TreeBuilder::append(Ref<Node> node) { current_->appendChild(std::move(node)); }

void TreeBuilder::endText() {
    if (!textPending_) return;
    append(orThrow(LeafNode::makeUnnamed(Kind::Text, std::string_view(text_, textSize_),
                                         textIsCData_, &slab_)));
    textPending_ = false;
}

void TreeBuilder::gather(const char* data, size_t length) {
    if (length > textRoom_ - textSize_) {
        if (length > SIZE_MAX / 2 - textSize_) throw std::bad_alloc();
        const size_t room = std::max<size_t>(2 * (textSize_ + length), 256);
        void* grown = std::realloc(text_, room);
        if (grown == nullptr) throw std::bad_alloc();
        text_ = static_cast<char*>(grown);
        textRoom_ = room;
    }
    if (length != 0) std::memcpy(text_ + textSize_, data, length);
    textSize_ += length;
}

void TreeBuilder::startElement(std::string name) {
    endText();
    Ref<Element> element = orThrow(Element::make(std::move(name), &slab_));
    ParentNode* opened = element.get();
    append(std::move(element));
    current_ = opened;
}

void TreeBuilder::addNamespace(std::string prefix, std::string_view uri) {
    openElement().appendOwned(
        Kind::Namespace,
        orThrow(LeafNode::make(Kind::Namespace, std::move(prefix), uri, false, &slab_)));
}

void TreeBuilder::expect(size_t namespaces, size_t attributes) {
    if (namespaces + attributes > 0 && !openElement().reserveOwned(namespaces + attributes))
        throw std::bad_alloc();
}

void TreeBuilder::addAttribute(std::string name, std::string_view value) {
    openElement().appendOwned(
        Kind::Attribute,
        orThrow(LeafNode::make(Kind::Attribute, std::move(name), value, false, &slab_)));
}

void TreeBuilder::endElement() {
    endText();
    current_ = static_cast<ParentNode*>(current_->parent());
}

void TreeBuilder::addText(const char* data, size_t length, bool cdata) {
    if (current_->kind() != Kind::Element) return;
    if (textPending_) {
        if (textIsCData_ == cdata) {
            gather(data, length);
            return;
        }
        endText();
    } else {
        // Text made a node early (to look at the children) goes on in it.
        const NodeSpan children = current_->children();
        if (!children.empty()) {
            Node* last = children.back();
            if (last->kind() == Kind::Text && last->isCData() == cdata) {
                static_cast<LeafNode*>(last)->appendText(data, length);
                return;
            }
        }
    }
    textSize_ = 0;
    gather(data, length);
    textPending_ = true;
    textIsCData_ = cdata;
}

void TreeBuilder::comment(const char* text) {
    endText();
    append(orThrow(LeafNode::makeUnnamed(Kind::Comment, textOrEmpty(text), false, &slab_)));
}

void TreeBuilder::processingInstruction(const char* target, const char* data) {
    endText();
    append(orThrow(LeafNode::make(Kind::ProcessingInstruction, std::string(textOrEmpty(target)),
                                  textOrEmpty(data), false, &slab_)));
}

}  // namespace engine
}  // namespace zorvik
