// XPath on our tree against libxml2 evaluating on its own parse of the same
// text: the same nodes in document order, the same values and number forms,
// the same error numbers. Documents are generated here (namespaces, mixed
// content, comments, instructions, CDATA, IDs) and taken from the W3C XML
// conformance suite when it is installed; every expression runs before and
// after the same edits on both trees.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/xpath_run.h"
#include "engine_test_support.h"
#include "xpath_differential_corpus.h"

namespace enginetest {
namespace {

namespace xp = zorvik::engine::xpath;

// xmlChar is an unsigned char holding UTF-8, so the two casts change only the pointer type.
// Neither checks for null, and a std::string may not be built from a null pointer, so callers test
// optional fields first.
const char* chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }
const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

using corpus::Generated;
using corpus::kExpressions;
using corpus::kGenerated;
using corpus::kRelative;

// ---- libxml2's side

struct LibxmlDoc {
    // Frees the whole tree, nodes included, so a Pairing built on the document holds dangling
    // pointers once this has run.
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using LibxmlDocument = std::unique_ptr<xmlDoc, LibxmlDoc>;

// Looks at internal subsets only: a DOCTYPE with a public or system identifier gives false even if
// its internal part declares elements. <!DOCTYPE d [<!ENTITY e "x">]> gives false as well, so it
// is parsed without validation.
bool declaresElements(const xmlDtd* subset) {
    if (subset == nullptr || subset->ExternalID != nullptr || subset->SystemID != nullptr)
        return false;
    for (const xmlNode* node = subset->children; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_DECL) return true;
    }
    return false;
}

// Parsed with the options our loader gives libxml2 (validating when the
// internal subset declares elements, as the loader does).
LibxmlDocument libxmlParse(const std::string& text) {
    // NOENT puts an entity's content in place of its reference, and NOBLANKS drops ignorable blank
    // text. CDATA sections stay nodes of their own, as they do on our side under kPreserveCDATA;
    // merging them here would make the child counts differ.
    const int options = XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOENT |
                        XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    LibxmlDocument doc(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, options));
    // Whether to validate is known only once the subset has been read, hence a second parse of the
    // same text. Its result replaces the first document, and a null result leaves doc empty, which
    // the caller takes as not loaded.
    if (doc && declaresElements(doc->intSubset)) {
        doc.reset(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                options | XML_PARSE_DTDVALID));
    }
    return doc;
}

// Whether libxml2 keeps nodes in its DTD that its axes can walk into: the
// content of declared entities, comments and instructions of the internal
// subset. Those are no nodes of the document.
bool dtdHoldsNodes(const xmlDoc& doc) {
    if (doc.intSubset == nullptr) return false;
    if (doc.intSubset->entities != nullptr) return true;
    for (const xmlNode* node = doc.intSubset->children; node != nullptr; node = node->next) {
        if (node->type == XML_COMMENT_NODE || node->type == XML_PI_NODE) return true;
    }
    return false;
}

// Called by libxml2 for each error it raises in an evaluation. Only the first code is kept, since
// later ones may merely follow from it; data points at the error field of the Outcome being
// filled, which has to start at 0.
void recordError(void* data, xmlErrorPtr error) {
    long& first = *static_cast<long*>(data);
    if (first == 0) first = error->code;
}

// Raises the error from inside the call, so it travels through the context's error handler and
// reaches recordError as a number that can be compared with ours.
void unknownFunction(xmlXPathParserContextPtr parser, int) {
    xmlXPathErr(parser, XPATH_UNKNOWN_FUNC_ERROR);
}

// data is the XPath context itself, whose table of registered functions is searched by local name
// and namespace URI. The result is not null even for an unknown name: unknownFunction is handed
// back and fails when it is called.
xmlXPathFunction lookupFunction(void* data, const xmlChar* name, const xmlChar* uri) {
    auto* context = static_cast<xmlXPathContextPtr>(data);
    void* known = xmlHashLookup2(context->funcHash, name, uri);
    return known != nullptr ? reinterpret_cast<xmlXPathFunction>(known) : unknownFunction;
}

// ---- the two trees side by side

// A node of either tree by its place: the document-order number of the node
// (of its element for a namespace node) and, for a namespace node, its prefix.
struct Key {
    // -1 is what Pairing::orderOf gives for a node it has not numbered, and it shows as such in a
    // report.
    int order = -1;
    std::string prefix;  // namespace nodes: "ns:" and the prefix
    // The number decides first, then the prefix, so an element sorts before its own namespace
    // nodes and those sort by prefix. XPath leaves the order of an element's namespace nodes to
    // the implementation; sorting this way keeps that freedom from counting as a difference. The
    // default namespace has the prefix "ns:", not an empty one, and so stays distinct from its
    // element.
    bool operator<(const Key& other) const {
        return order != other.order ? order < other.order : prefix < other.prefix;
    }
    bool operator==(const Key& other) const {
        return order == other.order && prefix == other.prefix;
    }
};

// Element 7 reads "7", and its namespace node for the prefix p reads "7(ns:p)".
std::string describe(const Key& key) {
    return std::to_string(key.order) + (key.prefix.empty() ? "" : "(" + key.prefix + ")");
}

// Walks both trees in step and gives matching nodes the same number in document order: a node,
// then its attributes, then its children. In <d a="1">t</d> the document is 0, d is 1, a is 2 and
// the text is 3. It owns no nodes, so after an edit the numbers and pointers are out of date until
// build runs again.
class Pairing {
public:
    // False when the trees differ in what XPath sees: such a document is
    // not compared.
    bool build(xmlDocPtr doc, Document& ours) {
        // build runs a second time after the edits, and numbers left from the first run would
        // point at nodes that have moved or gone. When it returns false the maps are only partly
        // filled and not meant for use.
        libxml_.clear();
        ourKeys_.clear();
        ourNodes_.clear();
        libxmlNodes_.clear();
        return pair(reinterpret_cast<xmlNodePtr>(doc), ours);
    }

    // The static type of the argument picks the overload. One of our nodes passed as a void
    // pointer would be searched among libxml2's nodes and give -1, which is why callers cast
    // explicitly.
    int orderOf(const Node* node) const {
        auto found = ourKeys_.find(node);
        return found != ourKeys_.end() ? found->second : -1;
    }
    int orderOf(const void* node) const {
        auto found = libxml_.find(node);
        return found != libxml_.end() ? found->second : -1;
    }
    // No range check here or in theirs: order must lie between 0 and size() - 1, so the -1 of an
    // unknown node must not be passed on.
    Node* ours(int order) const { return ourNodes_[static_cast<size_t>(order)]; }
    xmlNodePtr theirs(int order) const { return libxmlNodes_[static_cast<size_t>(order)]; }
    size_t size() const { return ourNodes_.size(); }

private:
    void note(xmlNodePtr theirs, Node* node) {
        // The number is the index the node is about to take in both vectors. The two must grow
        // together, or ours() and theirs() would return nodes that do not match.
        const int order = static_cast<int>(ourNodes_.size());
        libxml_[theirs] = order;
        ourKeys_[node] = order;
        ourNodes_.push_back(node);
        libxmlNodes_.push_back(theirs);
    }

    // libxml2 keeps the local name and the prefix apart while our name() holds both, so "p" and
    // "item" are joined to "p:item" before they are compared.
    static std::string qualified(const xmlNode* node) {
        std::string name = chars(node->name);
        if (node->ns != nullptr && node->ns->prefix != nullptr)
            name = std::string(chars(node->ns->prefix)) + ":" + name;
        return name;
    }

    // Recursive walk in document order. A node is numbered before it is checked, and the first
    // difference ends the walk with false through every level.
    bool pair(xmlNodePtr theirs, Node& node) {
        note(theirs, &node);
        if (theirs->type == XML_DOCUMENT_NODE) {
            if (node.kind() != Kind::Document) return false;
        } else if (theirs->type == XML_ELEMENT_NODE) {
            if (node.kind() != Kind::Element || qualified(theirs) != *node.name()) return false;
            const Element& element = *node.asElement();
            size_t i = 0;
            // Attributes have to match in order as well as in name and value, because their
            // position decides their number.
            for (xmlAttrPtr attribute = theirs->properties; attribute != nullptr;
                 attribute = attribute->next, ++i) {
                if (i >= element.attributes().size()) return false;
                Node* ourAttribute = element.attributes()[i];
                // xmlNodeGetContent returns a newly allocated string, so the comparison is stored
                // in same and the string freed before either way out of the loop body.
                xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attribute));
                const bool same =
                    qualified(reinterpret_cast<xmlNodePtr>(attribute)) == *ourAttribute->name() &&
                    std::string(value != nullptr ? chars(value) : "") == textOf(*ourAttribute);
                xmlFree(value);
                if (!same) return false;
                note(reinterpret_cast<xmlNodePtr>(attribute), ourAttribute);
            }
            // The loop ends with libxml2's list, so attributes that only our element has would go
            // unnoticed without this check.
            if (i != element.attributes().size()) return false;
        } else {
            const bool text =
                theirs->type == XML_TEXT_NODE || theirs->type == XML_CDATA_SECTION_NODE;
            // XPath sees plain text and CDATA sections alike as text nodes, so both map to
            // Kind::Text. A node type without a counterpart, such as an entity reference, becomes
            // Kind::Invalid and makes the trees differ.
            const Kind kind = text                               ? Kind::Text
                              : theirs->type == XML_COMMENT_NODE ? Kind::Comment
                              : theirs->type == XML_PI_NODE      ? Kind::ProcessingInstruction
                                                                 : Kind::Invalid;
            if (node.kind() != kind) return false;
            if (kind == Kind::ProcessingInstruction && chars(theirs->name) != *node.name())
                return false;
            const std::string content = theirs->content != nullptr ? chars(theirs->content) : "";
            return content == textOf(node);
        }
        size_t i = 0;
        for (xmlNodePtr child = theirs->children; child != nullptr; child = child->next) {
            // libxml2 links the DOCTYPE in among the document's children, but it is no node to
            // XPath. It is passed over without advancing i, which keeps the two child positions
            // aligned.
            if (child->type == XML_DTD_NODE) continue;
            if (i >= node.childCount() || !pair(child, *node.childAtIndex(i))) return false;
            ++i;
        }
        // Catches children that only our node has, after libxml2's list has run out.
        return i == node.childCount();
    }

    std::map<const void*, int> libxml_;
    std::map<const Node*, int> ourKeys_;
    std::vector<Node*> ourNodes_;
    std::vector<xmlNodePtr> libxmlNodes_;
};

// What one side gave: an error number, or a value with the selected nodes
// by their keys.
struct Outcome {
    // 0 means the expression was evaluated. With another value the remaining fields carry no
    // result and are not compared.
    long error = 0;
    int type = 0;  // 1 node-set, 2 boolean, 3 number, 4 string
    std::vector<Key> nodes;
    bool boolean = false;
    double number = 0;
    std::string string;
    // The number as XPath's string conversion spells it, kept beside the double so that a
    // difference in formatting shows even when the values are equal.
    std::string numberForm;
    bool inOrder = true;  // our nodes came in document order

    // The form used in mismatch reports, for example "nodes: 3 7(ns:p)", "number 1.5" or "error
    // 1207".
    std::string text() const {
        if (error != 0) return "error " + std::to_string(error);
        switch (type) {
        case 1: {
            std::string list = "nodes:";
            for (const Key& key : nodes) list += " " + describe(key);
            return list;
        }
        case 2: return boolean ? "true" : "false";
        case 3: return "number " + numberForm;
        default: return "string '" + string + "'";
        }
    }
};

// An error on either side settles the matter: the numbers must be equal, and an error against a
// value is a difference. Node lists are compared whole, so both sides must have sorted them, and a
// node listed twice on one side only counts as a difference.
bool sameOutcome(const Outcome& a, const Outcome& b) {
    if (a.error != 0 || b.error != 0) return a.error == b.error;
    if (a.type != b.type) return false;
    switch (a.type) {
    case 1: return a.nodes == b.nodes;
    case 2: return a.boolean == b.boolean;
    // NaN is not equal to itself, so two NaN results need the extra test to count as the same.
    case 3:
        return a.numberForm == b.numberForm &&
               (a.number == b.number || (std::isnan(a.number) && std::isnan(b.number)));
    default: return a.string == b.string;
    }
}

Outcome libxmlOutcome(xmlDocPtr doc, xmlNodePtr context, const char* expression,
                      const Pairing& pairing) {
    Outcome outcome;
    // A new context for each evaluation, so that no registered prefix or recorded error carries
    // over to the next expression.
    xmlXPathContextPtr xpath = xmlXPathNewContext(doc);
    xpath->error = recordError;
    // Points into the local outcome, which outlives the context freed at the end of this function.
    xpath->userData = &outcome.error;
    xmlXPathRegisterFuncLookup(xpath, lookupFunction, xpath);
    xpath->node = context;
    // The prefixes in scope at the context node (at the root element for the document).
    xmlNodePtr scope = context->type == XML_DOCUMENT_NODE    ? xmlDocGetRootElement(doc)
                       : context->type == XML_ATTRIBUTE_NODE ? context->parent
                                                             : context;
    // A text or comment node has no namespace list of its own and uses its parent's.
    if (scope != nullptr && scope->type != XML_ELEMENT_NODE) scope = scope->parent;
    if (scope != nullptr) {
        xmlNsPtr* list = xmlGetNsList(doc, scope);
        // The list ends with a null pointer, and only the array is freed afterwards, since the
        // entries belong to the document. The default namespace is left out: in XPath 1.0 an
        // unprefixed name means no namespace, whatever the document declares.
        for (xmlNsPtr* ns = list; ns != nullptr && *ns != nullptr; ++ns) {
            if ((*ns)->prefix != nullptr) xmlXPathRegisterNs(xpath, (*ns)->prefix, (*ns)->href);
        }
        xmlFree(list);
    }
    xmlXPathObjectPtr result = xmlXPathEval(xml(expression), xpath);
    if (result == nullptr || outcome.error != 0) {
        // A failure that left no code still has to count as an error, so it gets the general
        // expression error. A result returned despite a recorded error is discarded.
        if (outcome.error == 0) outcome.error = XML_XPATH_EXPR_ERROR;
    } else {
        outcome.type = result->type == XPATH_NODESET   ? 1
                       : result->type == XPATH_BOOLEAN ? 2
                       : result->type == XPATH_NUMBER  ? 3
                                                       : 4;
        // An empty node-set may come with a null nodesetval; it then stays an empty list of type
        // 1.
        if (outcome.type == 1 && result->nodesetval != nullptr) {
            for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
                xmlNodePtr node = result->nodesetval->nodeTab[i];
                Key key;
                // libxml2 returns a namespace node as an xmlNs copy whose next field points to the
                // element it was selected for, not to another declaration. That element supplies
                // the order number.
                if (node->type == XML_NAMESPACE_DECL) {
                    auto* ns = reinterpret_cast<xmlNsPtr>(node);
                    key.order = pairing.orderOf(static_cast<const void*>(ns->next));
                    key.prefix =
                        std::string("ns:") + (ns->prefix != nullptr ? chars(ns->prefix) : "");
                } else {
                    key.order = pairing.orderOf(static_cast<const void*>(node));
                }
                outcome.nodes.push_back(key);
            }
            // libxml2 does not promise document order in a node-set, so the keys are sorted here
            // and on our side before they are compared.
            std::sort(outcome.nodes.begin(), outcome.nodes.end());
        }
        outcome.boolean = result->boolval != 0;
        outcome.number = result->floatval;
        if (outcome.type == 3) {
            xmlChar* form = xmlXPathCastNumberToString(result->floatval);
            outcome.numberForm = chars(form);
            xmlFree(form);
        }
        if (result->stringval != nullptr) outcome.string = chars(result->stringval);
    }
    // By now the keys and strings have been copied into outcome, so nothing returned refers to the
    // result or the context. The result may be null here, which libxml2 accepts.
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(xpath);
    return outcome;
}

// Our counterpart of libxmlOutcome, filling the same fields from our evaluator so that the two can
// be compared directly. If run fails, only the error number is set.
Outcome ourOutcome(Node& context, const char* expression, const Pairing& pairing) {
    Outcome outcome;
    const xp::Tree tree = xp::treeOf(context);
    xp::Value value;
    if (!xp::run(context, expression, {}, tree, value, outcome.error)) return outcome;
    // Relies on the evaluator's type enumeration counting from 0 in the order node-set, boolean,
    // number, string. Reordering it would make equal results look different.
    outcome.type = static_cast<int>(value.type) + 1;
    int last = -1;
    for (const xp::XNode& node : value.nodes) {
        Key key;
        if (node.isNamespace()) {
            key.order = pairing.orderOf(static_cast<const Node*>(node.owner));
            // A namespace node without a declaration behind it is the implicit xml namespace; the
            // key "ns:xml" matches the one built from libxml2's prefix.
            key.prefix = "ns:" + (node.node != nullptr ? *node.node->name() : std::string("xml"));
        } else {
            key.order = pairing.orderOf(static_cast<const Node*>(node.node));
        }
        // Has to be checked before the sort below, which would hide a wrong order. Equal numbers
        // are allowed because the namespace nodes of one element share its number: 3, 3, 7 is in
        // order, 7, 3 is not.
        if (key.order < last) outcome.inOrder = false;
        last = key.order;
        outcome.nodes.push_back(key);
    }
    std::sort(outcome.nodes.begin(), outcome.nodes.end());
    outcome.boolean = value.boolean;
    outcome.number = value.number;
    outcome.numberForm = xp::numberToString(value.number);
    outcome.string = value.string;
    return outcome;
}

// ---- edits, the same on both trees

xmlNodePtr libxmlElement(const Pairing& pairing, Node* node) {
    // Works for nodes numbered by the last build only. An element added since then has no number
    // and so no counterpart to find.
    return pairing.theirs(pairing.orderOf(node));
}

// Lists the elements in document order with an explicit stack in place of recursion. Children are
// pushed last first, so the first child is popped next. The document must have a root element.
std::vector<Element*> elementsOf(Document& document) {
    std::vector<Element*> elements;
    std::vector<Node*> pending{document.rootElement()};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (Element* element = node->asElement()) {
            elements.push_back(element);
            for (size_t i = node->childCount(); i > 0; --i)
                pending.push_back(node->childAtIndex(i - 1));
        }
    }
    return elements;
}

// Sets and adds attributes, removes one, adds and removes elements and
// replaces an element's content by text, on both sides.
bool applyEdits(Document& ours, const Pairing& pairing) {
    // The elements are listed once, before any change. Later steps go on using these pointers, so
    // the removal and the replacement of content come last.
    std::vector<Element*> elements = elementsOf(ours);
    if (elements.empty()) return false;
    struct Change {
        Element* element;
        xmlNodePtr theirs;
    };
    // Wraps around, so small documents work too: with a single element, at(1) is the root again.
    auto at = [&](size_t i) {
        return Change{elements[i % elements.size()],
                      libxmlElement(pairing, elements[i % elements.size()])};
    };

    const Change root = at(0);
    Ref<Node> id = attributeWithName("id", "e1");
    if (!root.element->addAttribute(id.get())) return false;
    // xmlSetProp overwrites an attribute that is already there and otherwise appends one. Our call
    // must leave the same value in the same position, or the next build reports that the trees
    // differ.
    xmlSetProp(root.theirs, xml("id"), xml("e1"));

    const Change second = at(1);
    Ref<Node> n = attributeWithName("n", "2");
    if (!second.element->addAttribute(n.get())) return false;
    xmlSetProp(second.theirs, xml("n"), xml("2"));

    // Goes backwards from the last element and removes the first attribute of the first one that
    // qualifies. With <d/> alone, the root has just received id and n, so id goes and n stays.
    for (size_t i = elements.size(); i > 0; --i) {
        Element* element = elements[i - 1];
        if (element->attributes().empty()) continue;
        // A copy, because the name is still needed for libxml2 after our attribute has been
        // removed.
        const std::string name = *element->attributes()[0]->name();
        // xmlUnsetProp finds only attributes without a namespace, so a prefixed name would be
        // removed on our side alone.
        if (name.find(':') != std::string::npos) continue;
        xmlNodePtr theirs = libxmlElement(pairing, element);
        element->removeAttributeForName(name);
        xmlUnsetProp(theirs, xml(name.c_str()));
        break;
    }

    const Change third = at(elements.size() / 2);
    Ref<Element> added = elementWithName("added");
    Ref<Node> k = attributeWithName("k", "v");
    Ref<Node> text = newText("t", false);
    if (!added->addAttribute(k.get()) || !added->addChild(text.get()) ||
        !root.element->insertChild(added.get(), 0))
        return false;
    // A new element without prefix is in the default namespace in scope
    // where it goes, as it would be when the document is read back.
    auto inDefaultNamespace = [](xmlNodePtr node, xmlNodePtr parent) {
        // A null prefix asks for the default namespace in scope at the parent. An empty URI comes
        // from xmlns="", which cancels the default, so the node then stays without a namespace.
        xmlNsPtr ns = xmlSearchNs(parent->doc, parent, nullptr);
        if (ns != nullptr && ns->href != nullptr && ns->href[0] != '\0') node->ns = ns;
        return node;
    };
    xmlNodePtr theirsAdded = inDefaultNamespace(
        xmlNewDocNode(root.theirs->doc, nullptr, xml("added"), nullptr), root.theirs);
    xmlSetProp(theirsAdded, xml("k"), xml("v"));
    xmlAddChild(theirsAdded, xmlNewDocText(root.theirs->doc, xml("t")));
    // Mirrors our insertion at index 0. Without a first child there is nothing to insert before,
    // so the element is simply added.
    if (root.theirs->children != nullptr)
        xmlAddPrevSibling(root.theirs->children, theirsAdded);
    else
        xmlAddChild(root.theirs, theirsAdded);

    Ref<Element> appended = elementWithName("item");
    if (!third.element->addChild(appended.get())) return false;
    xmlAddChild(third.theirs,
                inDefaultNamespace(xmlNewDocNode(root.theirs->doc, nullptr, xml("item"), nullptr),
                                   third.theirs));

    // The last element in document order has no elements below it, and with more than three it is
    // neither elements[2] nor the one at half the count. Removing it therefore leaves the other
    // elements used here alive.
    if (elements.size() > 3) {
        Element* gone = elements[elements.size() - 1];
        Node* parent = gone->parent();
        if (parent != nullptr && parent->kind() == Kind::Element) {
            // Looked up before our removal, which may end the life of gone.
            xmlNodePtr theirs = libxmlElement(pairing, gone);
            if (!parent->asParent()->removeChildAtIndex(gone->index())) return false;
            // xmlFreeNode does not detach a node from its neighbours, so it must be unlinked first
            // or the tree would keep pointers to freed memory.
            xmlUnlinkNode(theirs);
            xmlFreeNode(theirs);
        }
    }
    // Comes last because it discards whatever the element contained, which may include other
    // listed elements.
    if (elements.size() > 2) {
        Element* element = elements[2];
        xmlNodePtr theirs = libxmlElement(pairing, element);
        if (!element->setStringValue("set text")) return false;
        // xmlNodeSetContent reads entity references in its argument. This text has no ampersand,
        // so both sides store the same characters.
        xmlNodeSetContent(theirs, xml("set text"));
    }
    return true;
}

// ---- running

struct Tally {
    int documents = 0;
    // Documents that did not load or did not pair alike; nothing was evaluated on them.
    int skipped = 0;
    long evaluations = 0;
    int mismatches = 0;
    std::vector<std::string> reports;
};

// A plain search in the text, so it also matches "//" inside a string literal. That errs towards
// leaving an expression out, and only for documents whose DTD holds such nodes.
bool mayReachTheDtd(const char* expression) {
    const std::string text = expression;
    for (const char* way : {"preceding", "following", "//", "descendant"}) {
        if (text.find(way) != std::string::npos) return true;
    }
    return false;
}

void compareAt(const std::string& name, xmlDocPtr doc, const Pairing& pairing, int order,
               const char* expression, Tally& tally) {
    // libxml2's preceding, following and descendant axes walk into the copy
    // of a declared entity's content that its DTD holds (with
    // <!DOCTYPE d [<!ENTITY e "<x/>">]><d>&e;</d>, //*[preceding::*] gives
    // x), and into the DTD's comments and instructions. Ours do not, which
    // is right: those are no nodes of the document.
    if (dtdHoldsNodes(*doc) && mayReachTheDtd(expression)) return;
    Outcome theirs = libxmlOutcome(doc, pairing.theirs(order), expression, pairing);
    Outcome ours = ourOutcome(*pairing.ours(order), expression, pairing);
    ++tally.evaluations;
    // Equal results are not enough: the comparison uses sorted keys, so the order our evaluator
    // delivered is required separately.
    if (sameOutcome(theirs, ours) && ours.inOrder) return;
    ++tally.mismatches;
    // At most 40 differences are described, while the counter goes on for the rest.
    if (tally.reports.size() < 40) {
        tally.reports.push_back(name + " at " + std::to_string(order) + ": " + expression +
                                "\n  libxml2: " + theirs.text() + "\n  ours:    " + ours.text() +
                                (ours.inOrder ? "" : " (not in document order)"));
    }
}

// The context nodes beside the document: the root element, an element
// halfway down, the first attribute and the first text.
std::vector<int> contextsOf(const Pairing& pairing) {
    std::vector<int> contexts;
    int middle = -1, attribute = -1, text = -1, elements = 0;
    for (size_t i = 1; i < pairing.size(); ++i) {
        const Node* node = pairing.ours(static_cast<int>(i));
        // The count advances only on elements, so this takes the third one in document order; with
        // fewer, middle stays -1. In <d><a/><b k="v">t</b></d> the contexts are b at 3, k at 4 and
        // the text at 5.
        if (node->kind() == Kind::Element && ++elements == 3) middle = static_cast<int>(i);
        if (node->kind() == Kind::Attribute && attribute < 0) attribute = static_cast<int>(i);
        if (node->kind() == Kind::Text && text < 0) text = static_cast<int>(i);
    }
    for (int order : {middle, attribute, text}) {
        if (order > 0) contexts.push_back(order);
    }
    return contexts;
}

// Runs the general expressions from the document node, number 0, and the relative ones from the
// root element and then the contexts found below it. The pairing must have been built from these
// two trees as they now stand.
void runCorpus(const std::string& name, xmlDocPtr doc, Document& ours, const Pairing& pairing,
               Tally& tally) {
    for (const char* expression : kExpressions) compareAt(name, doc, pairing, 0, expression, tally);
    std::vector<int> contexts = contextsOf(pairing);
    const Element* root = ours.rootElement();
    if (root != nullptr)
        contexts.insert(contexts.begin(), pairing.orderOf(static_cast<const Node*>(root)));
    for (int order : contexts) {
        for (const char* expression : kRelative)
            compareAt(name, doc, pairing, order, expression, tally);
    }
}

// Parses the text on both sides, compares, edits both trees and compares again. mustCompare makes
// a document that does not load alike a failure; otherwise it is only counted as skipped.
void compareDocument(const std::string& name, const std::string& text, Tally& tally,
                     bool mustCompare) {
    LibxmlDocument doc = libxmlParse(text);
    ParseResult parsed = parseText(text, kPreserveCDATA | kValidate);
    Pairing pairing;
    if (!doc || !parsed.document || parsed.error != 0 ||
        !pairing.build(doc.get(), *parsed.document)) {
        EXPECT_FALSE(mustCompare) << name << " does not load alike on both sides";
        ++tally.skipped;
        return;
    }
    ++tally.documents;
    runCorpus(name, doc.get(), *parsed.document, pairing, tally);
    // From here the pairing describes the trees as they were. The edits still use it to find
    // counterparts, but no expression may run before the rebuild below.
    if (!applyEdits(*parsed.document, pairing)) {
        ADD_FAILURE() << name << ": an edit was refused";
        return;
    }
    if (!pairing.build(doc.get(), *parsed.document)) {
        ADD_FAILURE() << name << ": the trees differ after the same edits";
        return;
    }
    runCorpus(name + " (edited)", doc.get(), *parsed.document, pairing, tally);
}

// One assertion for the whole run, so the message gives the total beside the sample of reports.
void expectNoMismatch(const Tally& tally) {
    std::string text;
    for (const std::string& report : tally.reports) text += report + "\n";
    EXPECT_EQ(tally.mismatches, 0)
        << tally.mismatches << " of " << tally.evaluations << " evaluations differ:\n"
        << text;
}

TEST(EngineXPathDifferential, GeneratedDocuments) {
    StderrCapture quiet;
    Tally tally;
    for (const Generated& generated : kGenerated)
        compareDocument(generated.name, generated.text, tally, true);
    // Wide and deep: numbered items with attributes, text and comments.
    std::string wide = "<list xmlns:p=\"urn:p\">";
    // Item 1 is <item id="x1" p:n="1"><a>1</a>tail1</item>. Every third item also has a comment
    // and every fourth a nested b and c, so items 0 and 12 carry both.
    for (int i = 0; i < 60; ++i) {
        const std::string n = std::to_string(i);
        wide += "<item id=\"x" + n + "\" p:n=\"" + n + "\"><a>" + n + "</a>" +
                (i % 3 == 0 ? "<!--" + n + "-->" : "") +
                (i % 4 == 0 ? "<b><c>" + n + "</c></b>" : "") + "tail" + n + "</item>";
    }
    wide += "</list>";
    compareDocument("wide", wide, tally, true);
    expectNoMismatch(tally);
    // Checked after the comparison: neither side may have printed anything to the error stream,
    // not even for expressions that fail.
    EXPECT_EQ(quiet.text(), "");
}

// ---- the W3C suite

std::string suiteRoot() {
    // An empty variable counts as unset, and the default fixed at build time is used.
    const char* configured = std::getenv("ZORVIK_XML_CONFORMANCE_SUITE");
    return configured != nullptr && *configured != '\0' ? configured
                                                        : ZORVIK_XML_CONFORMANCE_SUITE_DEFAULT;
}

// Walks the nested catalogue and passes the base directory down, as xml:base requires. base must
// not be empty, because its last character is read to decide whether a slash is needed.
void collectValid(const xmlNode* node, const std::string& base, std::vector<std::string>& paths) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        const std::string name = chars(child->name);
        if (name == "TESTCASES" || name == "TESTSUITE") {
            xmlChar* relative = xmlGetNsProp(child, xml("base"), XML_XML_NAMESPACE);
            std::string inner = base;
            if (relative != nullptr) {
                const std::string r = chars(relative);
                // An empty value keeps the base, an absolute one replaces it, and a relative one
                // is appended. Base "/s/xmlconf/" with "xmltest/" gives "/s/xmlconf/xmltest/", and
                // a test's URI "valid/a.xml" then gives "/s/xmlconf/xmltest/valid/a.xml".
                inner = r.empty()     ? base
                        : r[0] == '/' ? r
                                      : base + (base.back() == '/' ? "" : "/") + r;
            }
            xmlFree(relative);
            collectValid(child, inner, paths);
        } else if (name == "TEST") {
            auto property = [&](const char* which) {
                // An absent attribute reads as an empty string, so a test that names no VERSION is
                // kept; only those marked 1.1 are left out.
                xmlChar* value = xmlGetProp(child, xml(which));
                std::string text = value != nullptr ? chars(value) : "";
                xmlFree(value);
                return text;
            };
            if (property("TYPE") == "valid" && property("VERSION") != "1.1")
                paths.push_back(base + (base.back() == '/' ? "" : "/") + property("URI"));
        }
    }
}

TEST(EngineXPathDifferential, ConformanceSuiteDocuments) {
    const std::string root = suiteRoot();
    xmlDocPtr catalogue = xmlReadFile((root + "/cleaned/xmlconf-flattened.xml").c_str(), nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    if (catalogue == nullptr) {
        GTEST_SKIP() << "the W3C XML conformance suite is not installed at " << root;
    }
    std::vector<std::string> paths;
    // The cast works because xmlDoc begins with the same fields as xmlNode, children among them.
    // The paths are copies, so the catalogue can be freed right after.
    collectValid(reinterpret_cast<const xmlNode*>(catalogue), root + "/xmlconf/", paths);
    xmlFreeDoc(catalogue);
    ASSERT_FALSE(paths.empty());
    StderrCapture quiet;
    Tally tally;
    for (size_t i = 0; i < paths.size(); ++i) {
        // Binary mode hands both parsers the bytes as stored, whatever the encoding or line ends.
        // A listed file that cannot be opened is passed over and counts neither as compared nor as
        // skipped.
        std::ifstream in(paths[i], std::ios::binary);
        if (!in) continue;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        compareDocument(paths[i].substr(root.size()), bytes.str(), tally, false);
    }
    std::cout << tally.documents << " documents compared, " << tally.skipped
              << " not loaded alike, " << tally.evaluations << " evaluations\n";
    // Keeps the test from passing on next to nothing: more documents must have been compared than
    // skipped.
    EXPECT_GT(tally.documents, tally.skipped);
    expectNoMismatch(tally);
}

}  // namespace
}  // namespace enginetest
