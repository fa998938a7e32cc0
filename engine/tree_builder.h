// Builds a new document from parse events in document order; both the
// streaming parse and the import of a validated libxml2 tree feed it.
#ifndef ZORVIK_ENGINE_TREE_BUILDER_H
#define ZORVIK_ENGINE_TREE_BUILDER_H

#include <cstddef>
#include <string>
#include <vector>

#include "engine/node.h"

namespace zorvik {
namespace engine {

// Every operation may throw std::bad_alloc; the document is then incomplete
// and the builder is only destroyed.
class TreeBuilder {
public:
    void startDocument();
    void startElement(std::string name);
    void addNamespace(std::string prefix, std::string uri);  // on the element just started
    void addAttribute(std::string name, std::string value);  // on the element just started
    // Room for what the element just started will get: one allocation of
    // the right size rather than growth steps.
    void expect(size_t namespaces, size_t attributes);
    void endElement();
    // Consecutive text of one kind (plain or CDATA) joins one node, as in
    // libxml2's own trees. Text outside the root element is dropped.
    void text(const char* data, size_t length, bool cdata);
    // Whitespace as the document's own text writes it (not a character
    // reference, not an entity's text). It is indentation, and dropped, only
    // where its element holds no other text, has an element, comment or
    // instruction among its children, is not under xml:space="preserve" and
    // is not declared to hold text (the document's declarations, set before
    // the root starts); elsewhere it is text like any other.
    void blankText(const char* data, size_t length);
    void comment(const char* text);
    void processingInstruction(const char* target, const char* data);

    // The document's declarations that make blanks content were set (before
    // the root starts); without it no element name is looked up.
    void noteDeclaredContent() noexcept { declaresAny_ = true; }

    // Where the next node goes: the document or an open element.
    const ParentNode& current() const noexcept { return *current_; }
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
    void noteMarkupChild() noexcept;
    // The element's held blanks become its text nodes, in their places.
    void placeHeldBlanks();
    void forgetHeldBlanks(const OpenElement& element) noexcept;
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
};

}  // namespace engine
}  // namespace zorvik

#endif
