/*
 * Builds a Document from a stream of parse events. current_ is the node that takes children and
 * open_ the stack of open elements; text gathers in a buffer until a child, an end tag or text of
 * the other kind makes it a node. Blanks that may be mere indentation wait in held_ and heldText_,
 * which the open elements share, each from its firstHeld on. They become text when the element
 * turns out to hold text or nothing but blanks, and are dropped otherwise. startDocument comes
 * first, as it sets the state the other steps use.
 */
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

constexpr std::string_view kSpaceAttribute = "xml:space";

}  // namespace

void TreeBuilder::startDocument() {
    document_ = orThrow(Document::make());
    current_ = document_.get();
    open_.clear();
    held_.clear();
    heldText_.clear();
    declaresAny_ = false;
    textPending_ = false;
    textSize_ = 0;
    // Room for the usual depth and indentation at once, rather than growth steps.
    open_.reserve(16);
    held_.reserve(16);
    heldText_.reserve(256);
}

// Pending text must become a node first, or it would land behind this child; so the steps that add
// markup call endText before.
void TreeBuilder::append(Ref<Node> node) { current_->appendChild(std::move(node), &slab_); }

void TreeBuilder::endText() {
    if (!textPending_) return;
    append(orThrow(LeafNode::makeUnnamed(Kind::Text, std::string_view(text_, textSize_),
                                         textIsCData_, &slab_)));
    textPending_ = false;
}

void TreeBuilder::gather(const char* data, size_t length) {
    // textSize_ never exceeds textRoom_, so the subtraction cannot wrap. With 200 bytes held in a
    // room of 256, 100 more ask for 2 * 300 = 600.
    if (length > textRoom_ - textSize_) {
        // Keeps the doubling below from overflowing.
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
    // Read before emplace_back, which makes the new element the back.
    const bool inherited = !open_.empty() && open_.back().preserve;
    noteMarkupChild();
    OpenElement& state = open_.emplace_back();
    state.firstHeld = held_.size();
    state.declared = declaresAny_ && document_->declaresTextContent(name);
    state.preserve = inherited;
    Ref<Element> element = orThrow(Element::make(std::move(name), &slab_));
    // Taken before the move empties the reference; the tree keeps the node alive from then on.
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
    if (namespaces + attributes > 0 &&
        !openElement().reserveOwned(namespaces + attributes, &slab_))
        throw std::bad_alloc();
}

void TreeBuilder::addAttribute(std::string name, std::string_view value) {
    // libxml2 knows the two values and leaves any other without effect.
    if (std::string_view(name) == kSpaceAttribute) {
        // startElement hands this flag down to the children, and it goes with this element when
        // endElement pops it.
        if (value == "preserve") open_.back().preserve = true;
        if (value == "default") open_.back().preserve = false;
    }
    openElement().appendOwned(
        Kind::Attribute,
        orThrow(LeafNode::make(Kind::Attribute, std::move(name), value, false, &slab_)));
}

void TreeBuilder::endElement() {
    const OpenElement& element = open_.back();
    // Blanks alone, without markup beside them, are the element's text.
    if (held_.size() > element.firstHeld) {
        // Held blanks of an element with no other content are kept; beside a child element,
        // comment or instruction they are indentation and dropped.
        if (!element.hasMarkup) placeHeldBlanks();
        forgetHeldBlanks(element);
    }
    // Runs while current_ is still this element, so that its last text does not go to the parent.
    endText();
    open_.pop_back();
    current_ = static_cast<ParentNode*>(current_->parent());
}

void TreeBuilder::noteMarkupChild() noexcept {
    if (!open_.empty()) open_.back().hasMarkup = true;
}

void TreeBuilder::forgetHeldBlanks(const OpenElement& element) noexcept {
    if (held_.size() <= element.firstHeld) return;
    // The first dropped entry's offset is where the blanks of the outer elements end.
    heldText_.resize(held_[element.firstHeld].offset);
    held_.resize(element.firstHeld);
}

void TreeBuilder::placeHeldBlanks() {
    // The caller makes sure that this element has a held blank. Pending text becomes a node first,
    // so that the child count compared below includes it.
    endText();
    const OpenElement& element = open_.back();
    size_t last = held_.size();
    // A blank behind the last child is the start of the text that may join it.
    if (held_[last - 1].before == current_->children().size()) {
        --last;
        const HeldBlank& blank = held_[last];
        textSize_ = 0;
        gather(heldText_.data() + blank.offset, blank.length);
        textPending_ = true;
        textIsCData_ = false;
    }
    std::vector<Ref<Node>> nodes;
    std::vector<size_t> before;
    for (size_t i = element.firstHeld; i < last; ++i) {
        const HeldBlank& blank = held_[i];
        nodes.push_back(orThrow(LeafNode::makeUnnamed(
            Kind::Text, std::string_view(heldText_).substr(blank.offset, blank.length), false,
            &slab_)));
        before.push_back(blank.before);
    }
    // The positions count the children without the held blanks. With a newline held before the
    // only child and a space behind it, the space starts the pending text, so a following "x"
    // makes " x", and just the newline is inserted, at 0.
    openElement().insertBuilt(nodes.data(), before.data(), nodes.size(), &slab_);
    forgetHeldBlanks(element);
}

void TreeBuilder::addBlank(const char* data, size_t length) {
    if (current_->kind() != Kind::Element) return;
    const OpenElement& element = open_.back();
    if (element.keepsBlanks()) return appendText(data, length, false);
    // Pieces of one run of blanks join one held blank, as they would one node.
    const size_t before = current_->children().size();
    if (held_.size() > element.firstHeld && held_.back().before == before) {
        held_.back().length += length;
    } else {
        // The offset is taken before the append below: with 3 bytes in heldText_, a run of 2 and
        // then 4 more becomes offset 3, length 6.
        held_.push_back({before, heldText_.size(), length});
    }
    heldText_.append(data, length);
}

void TreeBuilder::addText(const char* data, size_t length, bool cdata) {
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
    if (textPending_) {
        // Two pieces of plain text join in one node; plain text followed by text marked as CDATA
        // makes two.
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
    // Puts the text read so far ahead of the comment. Outside the root open_ is empty and
    // noteMarkupChild does nothing.
    endText();
    noteMarkupChild();
    append(orThrow(LeafNode::makeUnnamed(Kind::Comment, textOrEmpty(text), false, &slab_)));
}

void TreeBuilder::processingInstruction(const char* target, const char* data) {
    endText();
    noteMarkupChild();
    append(orThrow(LeafNode::make(Kind::ProcessingInstruction, std::string(textOrEmpty(target)),
                                  textOrEmpty(data), false, &slab_)));
}

}  // namespace engine
}  // namespace zorvik
