#include "zv_engine/xpath_view.h"

#include <algorithm>
#include <functional>
#include <new>
#include <string>

#include "zv_engine/tree_walk.h"
#include "zv_xml_setup/libxml2_setup.h"

namespace zorvik {
namespace engine {

namespace {

const xmlChar* xml(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

xmlNodePtr orThrow(xmlNodePtr node) {
    if (node == nullptr) throw std::bad_alloc();
    return node;
}

// Appends by hand: xmlAddChild would merge adjacent text nodes, and every
// node of ours needs a view node of its own.
void link(xmlNodePtr parent, xmlNodePtr child) {
    child->parent = parent;
    child->doc = parent->doc;
    if (parent->last != nullptr) {
        parent->last->next = child;
        child->prev = parent->last;
    } else {
        parent->children = child;
    }
    parent->last = child;
}

// The declaration in scope for a prefix (null: the default namespace); an
// unbound prefix, or one bound to "", gives none. Without declarations in
// scope only "xml" is bound, and the search up the tree is spared.
xmlNsPtr boundNamespace(xmlDocPtr document, xmlNodePtr node, const xmlChar* prefix,
                        bool declarationsInScope) {
    if (!declarationsInScope && !xmlStrEqual(prefix, reinterpret_cast<const xmlChar*>("xml")))
        return nullptr;
    xmlNsPtr ns = xmlSearchNs(document, node, prefix);
    return ns != nullptr && ns->href != nullptr && ns->href[0] != '\0' ? ns : nullptr;
}

// Splits a qualified name the way libxml2 does: at the first colon, when
// both sides are non-empty.
size_t prefixLength(const std::string& name) {
    const size_t colon = name.find(':');
    return colon != std::string::npos && colon > 0 && colon + 1 < name.size() ? colon : 0;
}

}  // namespace

XPathView::XPathView(Node& top) noexcept
    : top_(top),
      generation_(top.asDocument() != nullptr ? top.asDocument()->editGeneration() : 0) {}

bool XPathView::fits() const noexcept {
    const Document* document = top_.asDocument();
    return document == nullptr || document->editGeneration() == generation_;
}

XPathView* XPathView::build(Node& top) noexcept {
    auto* view = new (std::nothrow) XPathView(top);
    if (view == nullptr) return nullptr;
    try {
        // A view that lacks a piece (a namespace libxml2 could not add) is never kept.
        const MemoryFailureWatch memory;
        view->mirror();
        if (memory.ranOut()) throw std::bad_alloc();
        return view;
    } catch (...) {
        delete view;
        return nullptr;
    }
}

XPathView::~XPathView() {
    if (context_ != nullptr) xmlXPathFreeContext(context_);
    if (document_ != nullptr) xmlFreeDoc(document_);
}

void XPathView::mirror() {
    document_ = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (document_ == nullptr) throw std::bad_alloc();
    const bool showsDocument = top_.kind() == Kind::Document;
    document_->_private = showsDocument ? &top_ : nullptr;
    if (showsDocument) note(top_, reinterpret_cast<xmlNodePtr>(document_));
    context_ = xmlXPathNewContext(document_);
    if (context_ == nullptr) throw std::bad_alloc();
    if (top_.asParent() == nullptr) return;

    xmlNodePtr parent = reinterpret_cast<xmlNodePtr>(document_);
    size_t declarationsInScope = 0;
    walkSubtree(
        top_,
        [&](Node& node) {
            if (showsDocument && &node == &top_) return;
            if (Element* element = node.asElement()) {
                declarationsInScope += element->namespaces().size();
                parent = mirrorElement(*element, parent, declarationsInScope > 0);
            } else {
                mirrorLeaf(static_cast<LeafNode&>(node), parent);
            }
        },
        [&](Node& node) {
            if (const Element* element = node.asElement()) {
                declarationsInScope -= element->namespaces().size();
                parent = parent->parent;
            }
        });
    xmlXPathOrderDocElems(document_);  // document order by number instead of by walking
    std::sort(shown_.begin(), shown_.end(), [](const Shown& a, const Shown& b) {
        return std::less<const Node*>()(a.node, b.node);
    });
}

// Called in document order, so the count so far is the node's place.
void XPathView::note(const Node& node, xmlNodePtr view) {
    shown_.push_back(Shown{&node, view, shown_.size()});
}

xmlNodePtr XPathView::mirrorElement(Element& element, xmlNodePtr parent, bool declarationsInScope) {
    const std::string& name = element.qualifiedName();
    const size_t split = prefixLength(name);
    xmlNodePtr view = orThrow(
        xmlNewDocNode(document_, nullptr, xml(name) + (split > 0 ? split + 1 : 0), nullptr));
    view->_private = &element;
    link(parent, view);
    note(element, view);
    for (const Node* declaration : element.namespaces()) {
        note(*declaration, view);
        const std::string& prefix = *declaration->name();
        // xmlNewNs refuses the reserved prefix "xml", which needs no declaration.
        xmlNewNs(view, xml(static_cast<const LeafNode*>(declaration)->value()),
                 prefix.empty() ? nullptr : xml(prefix));
    }
    if (split > 0) {
        const std::string prefix = name.substr(0, split);
        view->ns = boundNamespace(document_, view, xml(prefix), declarationsInScope);
        if (view->ns == nullptr) xmlNodeSetName(view, xml(name));  // unbound: named as written
    } else {
        view->ns = boundNamespace(document_, view, nullptr, declarationsInScope);
    }
    for (Node* attribute : element.attributes()) {
        const std::string& attributeName = *attribute->name();
        const size_t attributeSplit = prefixLength(attributeName);
        xmlNsPtr ns =
            attributeSplit > 0
                ? boundNamespace(document_, view, xml(attributeName.substr(0, attributeSplit)),
                                 declarationsInScope)
                : nullptr;
        const xmlChar* local = xml(attributeName) + (ns != nullptr ? attributeSplit + 1 : 0);
        xmlAttrPtr mirrored =
            xmlNewNsProp(view, ns, local, xml(static_cast<const LeafNode*>(attribute)->value()));
        if (mirrored == nullptr) throw std::bad_alloc();
        mirrored->_private = attribute;
        note(*attribute, reinterpret_cast<xmlNodePtr>(mirrored));
    }
    return view;
}

void XPathView::mirrorLeaf(LeafNode& leaf, xmlNodePtr parent) {
    const std::string& value = leaf.value();
    const auto length = static_cast<int>(value.size());
    xmlNodePtr view = nullptr;
    switch (leaf.kind()) {
        case Kind::Text:
            view = leaf.isCData() ? xmlNewCDataBlock(document_, xml(value), length)
                                  : xmlNewDocTextLen(document_, xml(value), length);
            break;
        case Kind::Comment:
            view = xmlNewDocComment(document_, xml(value));
            break;
        default:  // a processing instruction
            view = xmlNewDocPI(document_, xml(*leaf.name()), value.empty() ? nullptr : xml(value));
            break;
    }
    orThrow(view)->_private = &leaf;
    link(parent, view);  // before anything can throw: the view's document frees it then
    note(leaf, view);
}

const XPathView::Shown* XPathView::find(const Node& node) const noexcept {
    const auto found = std::lower_bound(shown_.begin(), shown_.end(), &node,
                                        [](const Shown& entry, const Node* key) {
                                            return std::less<const Node*>()(entry.node, key);
                                        });
    return found != shown_.end() && found->node == &node ? &*found : nullptr;
}

xmlNodePtr XPathView::viewOf(const Node& node) const noexcept {
    const Shown* shown = find(node);
    return shown != nullptr ? shown->view : reinterpret_cast<xmlNodePtr>(document_);
}

size_t XPathView::orderOf(const Node& node) const noexcept {
    const Shown* shown = find(node);
    return shown != nullptr ? shown->order : shown_.size();
}

}  // namespace engine
}  // namespace zorvik
