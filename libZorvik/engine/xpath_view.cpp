#include "zv_engine/xpath_view.h"

#include <atomic>
#include <new>
#include <string>

#include "zv_engine/tree_walk.h"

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

std::atomic<unsigned long> liveViews{0};

}  // namespace

bool XPathView::anyAlive() noexcept { return liveViews.load(std::memory_order_relaxed) != 0; }

XPathView* XPathView::build(Node& top) noexcept {
    auto* view = new (std::nothrow) XPathView(top);
    if (view == nullptr) return nullptr;
    liveViews.fetch_add(1, std::memory_order_relaxed);
    try {
        view->mirror();
        return view;
    } catch (...) {
        delete view;
        return nullptr;
    }
}

XPathView::~XPathView() {
    liveViews.fetch_sub(1, std::memory_order_relaxed);
    if (top_.asParent() != nullptr) {
        walkSubtree(
            top_,
            [](const Node& node) {
                if (node.kind() == Kind::Element)
                    const_cast<Element&>(static_cast<const Element&>(node)).view_ = nullptr;
            },
            [](const Node&) {});
    }
    if (context_ != nullptr) xmlXPathFreeContext(context_);
    if (document_ != nullptr) xmlFreeDoc(document_);
}

void XPathView::mirror() {
    document_ = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (document_ == nullptr) throw std::bad_alloc();
    const bool showsDocument = top_.kind() == Kind::Document;
    document_->_private = showsDocument ? &top_ : nullptr;
    context_ = xmlXPathNewContext(document_);
    if (context_ == nullptr) throw std::bad_alloc();
    if (top_.asParent() == nullptr) return;

    xmlNodePtr parent = reinterpret_cast<xmlNodePtr>(document_);
    size_t declarationsInScope = 0;
    walkSubtree(
        top_,
        [&](const Node& node) {
            if (showsDocument && &node == &top_) return;
            if (const Element* element = node.asElement()) {
                declarationsInScope += element->namespaces().size();
                parent =
                    mirrorElement(const_cast<Element&>(*element), parent, declarationsInScope > 0);
            } else {
                link(parent, mirrorLeaf(static_cast<const LeafNode&>(node)));
            }
        },
        [&](const Node& node) {
            if (const Element* element = node.asElement()) {
                declarationsInScope -= element->namespaces().size();
                parent = parent->parent;
            }
        });
    xmlXPathOrderDocElems(document_);  // document order by number instead of by walking
}

xmlNodePtr XPathView::mirrorElement(Element& element, xmlNodePtr parent, bool declarationsInScope) {
    const std::string& name = element.qualifiedName();
    const size_t split = prefixLength(name);
    xmlNodePtr view = orThrow(
        xmlNewDocNode(document_, nullptr, xml(name) + (split > 0 ? split + 1 : 0), nullptr));
    view->_private = &element;
    link(parent, view);
    element.view_ = view;
    for (const Node* declaration : element.namespaces()) {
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
    }
    return view;
}

xmlNodePtr XPathView::mirrorLeaf(const LeafNode& leaf) {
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
    orThrow(view)->_private = const_cast<LeafNode*>(&leaf);
    return view;
}

xmlNodePtr XPathView::viewOf(const Node& node) const noexcept {
    const Node* parent = node.parent();
    if (const Element* element = node.asElement()) {
        if (element->view_ != nullptr) return element->view_;
    } else if (parent != nullptr && node.kind() == Kind::Attribute) {
        const xmlNode* owner = static_cast<const Element*>(parent)->view_;
        xmlAttrPtr attribute = owner != nullptr ? owner->properties : nullptr;
        for (size_t i = node.index(); i > 0 && attribute != nullptr; --i)
            attribute = attribute->next;
        if (attribute != nullptr) return reinterpret_cast<xmlNodePtr>(attribute);
    } else if (parent != nullptr && node.kind() == Kind::Namespace) {
        return viewOf(*parent);  // namespace nodes stand in for themselves only as results
    } else if (parent != nullptr) {
        xmlNodePtr child = viewOf(*parent)->children;
        for (size_t i = node.index(); i > 0 && child != nullptr; --i) child = child->next;
        if (child != nullptr) return child;
    }
    return reinterpret_cast<xmlNodePtr>(document_);
}

}  // namespace engine
}  // namespace zorvik
