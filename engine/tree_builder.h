// Builds a new document from parse events in document order; both the
// streaming parse and the import of a validated libxml2 tree feed it.
#ifndef ZORVIK_ENGINE_TREE_BUILDER_H
#define ZORVIK_ENGINE_TREE_BUILDER_H

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/node.h"

namespace zorvik {
namespace engine {

// Every operation may throw std::bad_alloc; the document is then incomplete
// and the builder is only destroyed.
class TreeBuilder {
public:
    TreeBuilder() noexcept = default;
    TreeBuilder(const TreeBuilder&) = delete;
    TreeBuilder& operator=(const TreeBuilder&) = delete;
    ~TreeBuilder() { std::free(text_); }

    void startDocument();
    void startElement(std::string name);
    void addNamespace(std::string prefix, std::string_view uri);  // on the element just started
    void addAttribute(std::string name, std::string_view value);  // on the element just started
    // Room for what the element just started will get: one allocation of
    // the right size rather than growth steps.
    void expect(size_t namespaces, size_t attributes);
    void endElement();
    // Consecutive text of one kind (plain or CDATA) joins one node, as in
    // libxml2's own trees. Text outside the root element is dropped. It is
    // gathered first and becomes a node once it ends, with its whole value.
    void text(const char* data, size_t length, bool cdata) {
        // Most pieces go on the text being gathered, in the room it has; the
        // element holds text already then.
        if (textPending_ && textIsCData_ == cdata && length <= textRoom_ - textSize_) {
            open_.back().holdsText = true;
            if (length != 0) std::memcpy(text_ + textSize_, data, length);
            textSize_ += length;
            return;
        }
        addText(data, length, cdata);
    }
    // Whitespace as the document's own text writes it (not a character
    // reference, not an entity's text). It is indentation, and dropped, only
    // where its element holds no other text, has an element, comment or
    // instruction among its children, is not under xml:space="preserve" and
    // is not declared to hold text (the document's declarations, set before
    // the root starts); elsewhere it is text like any other.
    void blankText(const char* data, size_t length) {
        // Text being gathered shows the element keeps its blanks.
        if (textPending_ && !textIsCData_ && length <= textRoom_ - textSize_) {
            if (length != 0) std::memcpy(text_ + textSize_, data, length);
            textSize_ += length;
            return;
        }
        addBlank(data, length);
    }
    void comment(const char* text);
    void processingInstruction(const char* target, const char* data);

    // The document's declarations that make blanks content were set (before
    // the root starts); without it no element name is looked up.
    void noteDeclaredContent() noexcept { declaresAny_ = true; }

    // Where the next node goes: the document or an open element, with the
    // text gathered so far among its children.
    const ParentNode& current() {
        endText();
        return *current_;
    }
    Document& document() noexcept { return *document_; }
    Ref<Document> finish() noexcept {
        slab_.close();
        return std::move(document_);
    }

private:
    // What an open element has shown so far of whether its blanks are indentation.
    struct OpenElement {
        size_t firstHeld;  // its first blank held back in held_
        bool declared;     // declared to hold text
        bool preserve;     // xml:space="preserve" in force
        bool holdsText;    // text other than blanks: its blanks are content
        bool hasMarkup;    // an element, comment or instruction among its children
        bool keepsBlanks() const noexcept { return declared || preserve || holdsText; }
    };
    // A blank held back until its element shows whether it is indentation:
    // it goes behind the first `before` of the element's children.
    struct HeldBlank {
        size_t before;
        size_t offset;  // in heldText_
        size_t length;
    };

    void append(Ref<Node> node);
    void appendText(const char* data, size_t length, bool cdata);
    void addText(const char* data, size_t length, bool cdata);
    void addBlank(const char* data, size_t length);
    void noteMarkupChild() noexcept;
    // The element's held blanks become its text nodes, in their places; one
    // behind its last child starts the text gathered instead.
    void placeHeldBlanks();
    void forgetHeldBlanks(const OpenElement& element) noexcept;
    // The text gathered becomes a node.
    void endText();
    // Appends to the text gathered; throws std::bad_alloc.
    void gather(const char* data, size_t length);
    Element& openElement() noexcept { return static_cast<Element&>(*current_); }

    // Declared first, so that it is closed after the document goes.
    NodeSlab slab_;
    Ref<Document> document_;
    ParentNode* current_ = nullptr;
    // One entry per open element; the held blanks of all of them, innermost last.
    std::vector<OpenElement> open_;
    std::vector<HeldBlank> held_;
    std::string heldText_;
    bool declaresAny_ = false;

    // Text of the open element not yet made a node, in a buffer kept for the
    // whole build. While there is any, the element keeps its blanks, so no
    // blank is held back behind it.
    char* text_ = nullptr;
    size_t textSize_ = 0;
    size_t textRoom_ = 0;
    bool textPending_ = false;
    bool textIsCData_ = false;
};

}  // namespace engine
}  // namespace zorvik

#endif
