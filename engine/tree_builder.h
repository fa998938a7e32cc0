// Builds a new document from parse events in document order; both the
// streaming parse and the import of a validated libxml2 tree feed it.
#ifndef ZORVIK_ENGINE_TREE_BUILDER_H
#define ZORVIK_ENGINE_TREE_BUILDER_H

#include <cstddef>
#include <string>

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
    void comment(const char* text);
    void processingInstruction(const char* target, const char* data);

    // Where the next node goes: the document or an open element.
    const ParentNode& current() const noexcept { return *current_; }
    Document& document() noexcept { return *document_; }
    Ref<Document> finish() noexcept {
        slab_.close();
        return std::move(document_);
    }

private:
    void append(Ref<Node> node);
    Element& openElement() noexcept { return static_cast<Element&>(*current_); }

    // Declared first, so that it is closed after the document goes.
    NodeSlab slab_;
    Ref<Document> document_;
    ParentNode* current_ = nullptr;
};

}  // namespace engine
}  // namespace zorvik

#endif
