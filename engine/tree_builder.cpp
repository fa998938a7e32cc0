#include "engine/tree_builder.h"

#include <new>
#include <string_view>
#include <utility>

namespace zorvik {
namespace engine {

namespace {

std::string textOrEmpty(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

constexpr std::string_view kSpaceAttribute = "xml:space";

}  // namespace

void TreeBuilder::startDocument() {
    document_ = orThrow(Document::make());
    current_ = document_.get();
    open_.clear();
    held_.clear();
    heldText_.clear();
    declaresAny_ = false;
    // Room for the usual depth and indentation at once, rather than growth steps.
    open_.reserve(16);
    held_.reserve(16);
    heldText_.reserve(256);
}

void TreeBuilder::append(Ref<Node> node) { current_->appendChild(std::move(node)); }

void TreeBuilder::startElement(std::string name) {
    const bool inherited = !open_.empty() && open_.back().preserve;
    noteMarkupChild();
    OpenElement& state = open_.emplace_back();
    state.firstHeld = held_.size();
    state.declared = declaresAny_ && document_->declaresTextContent(name);
    state.preserve = inherited;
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
    // libxml2 knows the two values and leaves any other without effect.
    if (std::string_view(name) == kSpaceAttribute) {
        if (value == "preserve") open_.back().preserve = true;
        if (value == "default") open_.back().preserve = false;
    }
    openElement().appendOwned(
        Kind::Attribute,
        orThrow(LeafNode::make(Kind::Attribute, std::move(name), std::move(value), false, &slab_)));
}

void TreeBuilder::endElement() {
    const OpenElement& element = open_.back();
    // Blanks alone, without markup beside them, are the element's text.
    if (held_.size() > element.firstHeld) {
        if (!element.hasMarkup) placeHeldBlanks();
        forgetHeldBlanks(element);
    }
    open_.pop_back();
    current_ = static_cast<ParentNode*>(current_->parent());
}

void TreeBuilder::noteMarkupChild() noexcept {
    if (!open_.empty()) open_.back().hasMarkup = true;
}

void TreeBuilder::forgetHeldBlanks(const OpenElement& element) noexcept {
    if (held_.size() <= element.firstHeld) return;
    heldText_.resize(held_[element.firstHeld].offset);
    held_.resize(element.firstHeld);
}

void TreeBuilder::placeHeldBlanks() {
    const OpenElement& element = open_.back();
    std::vector<Ref<Node>> nodes;
    std::vector<size_t> before;
    for (size_t i = element.firstHeld; i < held_.size(); ++i) {
        const HeldBlank& blank = held_[i];
        nodes.push_back(orThrow(LeafNode::makeUnnamed(
            Kind::Text, heldText_.substr(blank.offset, blank.length), false, &slab_)));
        before.push_back(blank.before);
    }
    openElement().insertBuilt(nodes.data(), before.data(), nodes.size());
    forgetHeldBlanks(element);
}

void TreeBuilder::blankText(const char* data, size_t length) {
    if (current_->kind() != Kind::Element) return;
    const OpenElement& element = open_.back();
    if (element.keepsBlanks()) return appendText(data, length, false);
    // Pieces of one run of blanks join one held blank, as they would one node.
    const size_t before = current_->children().size();
    if (held_.size() > element.firstHeld && held_.back().before == before) {
        held_.back().length += length;
    } else {
        held_.push_back({before, heldText_.size(), length});
    }
    heldText_.append(data, length);
}

void TreeBuilder::text(const char* data, size_t length, bool cdata) {
    if (current_->kind() != Kind::Element) return;
    OpenElement& element = open_.back();
    if (!element.holdsText) {
        // The element holds text: its blanks so far were content too.
        if (held_.size() > element.firstHeld) placeHeldBlanks();
        element.holdsText = true;
    }
    appendText(data, length, cdata);
}

void TreeBuilder::appendText(const char* data, size_t length, bool cdata) {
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
    noteMarkupChild();
    append(orThrow(LeafNode::makeUnnamed(Kind::Comment, textOrEmpty(text), false, &slab_)));
}

void TreeBuilder::processingInstruction(const char* target, const char* data) {
    noteMarkupChild();
    append(orThrow(LeafNode::make(Kind::ProcessingInstruction, textOrEmpty(target),
                                  textOrEmpty(data), false, &slab_)));
}

}  // namespace engine
}  // namespace zorvik
