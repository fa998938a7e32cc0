// Builds a new document from parse events in document order; both the
// streaming parse and the import of a validated libxml2 tree feed it.
#ifndef ZORVIK_ENGINE_TREE_BUILDER_H
#define ZORVIK_ENGINE_TREE_BUILDER_H

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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
        // Most pieces go on the text being gathered, in the room it has.
        if (textPending_ && textIsCData_ == cdata && length <= textRoom_ - textSize_) {
            if (length != 0) std::memcpy(text_ + textSize_, data, length);
            textSize_ += length;
            return;
        }
        addText(data, length, cdata);
    }
    void comment(const char* text);
    void processingInstruction(const char* target, const char* data);

    // Plain text is being gathered: it is the open element's last child, so
    // a run of blanks beside it is content.
    bool gathersPlainText() const noexcept { return textPending_ && !textIsCData_; }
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
    void append(Ref<Node> node);
    // The text gathered becomes a node.
    void endText();
    Element& openElement() noexcept { return static_cast<Element&>(*current_); }

    // Declared first, so that it is closed after the document goes.
    NodeSlab slab_;
    Ref<Document> document_;
    ParentNode* current_ = nullptr;
    // Appends to the text gathered; throws std::bad_alloc.
    void gather(const char* data, size_t length);
    void addText(const char* data, size_t length, bool cdata);

    // Text of the open element not yet made a node, in a buffer kept for the
    // whole build.
    char* text_ = nullptr;
    size_t textSize_ = 0;
    size_t textRoom_ = 0;
    bool textPending_ = false;
    bool textIsCData_ = false;
};

}  // namespace engine
}  // namespace zorvik

#endif
