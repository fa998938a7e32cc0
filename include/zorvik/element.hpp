// Elements of a document as C++ values (see zorvik/document.hpp): reading,
// navigation, editing and XPath on one element, each over the handle calls
// of zorvik.hpp. Every operation throws zorvik::error on failure and has an
// overload that takes a std::error_code& instead and does not throw.
#ifndef ZORVIK_ELEMENT_HPP
#define ZORVIK_ELEMENT_HPP

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "zorvik/error.hpp"
#include "zorvik/handle_calls.hpp"
#include "zorvik/node.hpp"
#include "zorvik/record.hpp"
#include "zorvik/xpath_value.hpp"
#include "zorvik/zorvik.hpp"

namespace zorvik {

class Element;

/// Child elements, attributes and XPath results: a vector of values, each
/// owning its handle. Iterate by reference (`for (const auto& e : ...)`); a
/// loop by value copies each member (cheap: the copy shares the handle).
using Elements = std::vector<Element>;
/// The members of Element::attributes().
using Attributes = std::vector<Attribute>;

/// One node of a document: an element, or an attribute selected by XPath
/// (is_attribute()), or the document node (the parent() of the root, whose
/// name() is empty).
///
/// Copying gives another value of the same node, never a copy of the node
/// (the copies share one handle); moving passes the handle on. The node lives while a value holds
/// it: also after remove(), and after its Document is gone.
class Element : public Node {
public:
    using Node::Node;

    /// The value: the first text child of an element; of an attribute, its value.
    /// @return the value
    std::string value() const { return value_(nullptr); }
    /// The value: the first text child of an element; of an attribute, its value.
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the value
    std::string value(std::error_code& ec) const { return value_(&ec); }

    /// All the text below the element, in document order.
    /// @return the text
    std::string text() const { return text_(nullptr); }
    /// All the text below the element, in document order.
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the text
    std::string text(std::error_code& ec) const { return text_(&ec); }

    /// Replaces the whole content of an element by the text (children
    /// included); of an attribute, replaces its value.
    /// @param value the text
    void set_value(std::string_view value) { setValue_(value, 0, nullptr); }
    /// Replaces the whole content of an element by the text (children
    /// included); of an attribute, replaces its value.
    /// @param value the text
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    void set_value(std::string_view value, std::error_code& ec) { setValue_(value, 0, &ec); }

    /// Adds the text as a CDATA section after the element's children.
    /// @param text the text
    void append_cdata(std::string_view text) { setValue_(text, 1, nullptr); }
    /// Adds the text as a CDATA section after the element's children.
    /// @param text the text
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    void append_cdata(std::string_view text, std::error_code& ec) { setValue_(text, 1, &ec); }

    /// The value of the attribute of that qualified name; none when the
    /// element has no such attribute (namespace declarations are not attributes).
    /// @param name a qualified name
    /// @return the attribute's value, or none
    std::optional<std::string> attribute(std::string_view name) const {
        return attribute_(name, nullptr);
    }
    /// The value of the attribute of that qualified name; none when the
    /// element has no such attribute (namespace declarations are not attributes).
    /// @param name a qualified name
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the attribute's value, or none
    std::optional<std::string> attribute(std::string_view name, std::error_code& ec) const {
        return attribute_(name, &ec);
    }

    /// Sets the attribute; one of the same name gives way.
    /// @param name a qualified name
    /// @param value the text
    void set_attribute(std::string_view name, std::string_view value) {
        setAttribute_(name, value, nullptr);
    }
    /// Sets the attribute; one of the same name gives way.
    /// @param name a qualified name
    /// @param value the text
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    void set_attribute(std::string_view name, std::string_view value, std::error_code& ec) {
        setAttribute_(name, value, &ec);
    }

    /// Removes the attribute of that name; without one nothing changes.
    /// @param name a qualified name
    void remove_attribute(std::string_view name) { removeAttribute_(name, nullptr); }
    /// Removes the attribute of that name; without one nothing changes.
    /// @param name a qualified name
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    void remove_attribute(std::string_view name, std::error_code& ec) {
        removeAttribute_(name, &ec);
    }

    /// The attributes, then the namespace declarations (Attribute::is_namespace()).
    /// @return the attributes, then the namespace declarations
    Attributes attributes() const { return attributes_(nullptr); }
    /// The attributes, then the namespace declarations (Attribute::is_namespace()).
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the attributes, then the namespace declarations
    Attributes attributes(std::error_code& ec) const { return attributes_(&ec); }

    /// A new empty element of that name at the end of the children.
    /// @param name a qualified name
    /// @return the new element, in the tree
    Element append_child(std::string_view name) { return create_(name, nullptr, {}, 0, nullptr); }
    /// A new empty element of that name at the end of the children.
    /// @param name a qualified name
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the new element, in the tree
    Element append_child(std::string_view name, std::error_code& ec) {
        return create_(name, nullptr, {}, 0, &ec);
    }
    /// A new element with that text as its value, at the end of the children.
    /// @param name a qualified name
    /// @param value the text
    /// @return the new element, in the tree
    Element append_child(std::string_view name, std::string_view value) {
        return create_(name, &value, {}, 0, nullptr);
    }
    /// A new element with that text as its value, at the end of the children.
    /// @param name a qualified name
    /// @param value the text
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the new element, in the tree
    Element append_child(std::string_view name, std::string_view value, std::error_code& ec) {
        return create_(name, &value, {}, 0, &ec);
    }
    /// A new element whose value is a CDATA section, at the end of the children.
    /// @param name a qualified name
    /// @param value the text
    /// @return the new element, in the tree
    Element append_cdata_child(std::string_view name, std::string_view value) {
        return create_(name, &value, {}, 1, nullptr);
    }
    /// A new element whose value is a CDATA section, at the end of the children.
    /// @param name a qualified name
    /// @param value the text
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the new element, in the tree
    Element append_cdata_child(std::string_view name, std::string_view value, std::error_code& ec) {
        return create_(name, &value, {}, 1, &ec);
    }
    /// A new empty element in that namespace (declared on it as its default
    /// namespace), at the end of the children.
    /// @param name a qualified name
    /// @param namespace_uri the namespace URI
    /// @return the new element, in the tree
    Element append_child_ns(std::string_view name, std::string_view namespace_uri) {
        return create_(name, nullptr, namespace_uri, 0, nullptr);
    }
    /// A new empty element in that namespace (declared on it as its default
    /// namespace), at the end of the children.
    /// @param name a qualified name
    /// @param namespace_uri the namespace URI
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the new element, in the tree
    Element append_child_ns(std::string_view name, std::string_view namespace_uri,
                            std::error_code& ec) {
        return create_(name, nullptr, namespace_uri, 0, &ec);
    }

    /// Moves `child` (from this or another document, or a detached one) to
    /// the end of the children. The returned value names the element now in
    /// the tree; `child` still names the node it named, now in no tree.
    /// @param child the element to move
    /// @return the element now in the tree
    Element append_move(const Element& child) { return appendMove_(child, nullptr); }
    /// Moves `child` (from this or another document, or a detached one) to
    /// the end of the children. The returned value names the element now in
    /// the tree; `child` still names the node it named, now in no tree.
    /// @param child the element to move
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the element now in the tree
    Element append_move(const Element& child, std::error_code& ec) {
        return appendMove_(child, &ec);
    }

    /// Puts a deep copy of `node` directly before the child `before`;
    /// `node` stays where it is. Returns the copy now in the tree.
    /// @param node the element to copy
    /// @param before a child of this element
    /// @return the copy now in the tree
    Element insert_copy_before(const Element& node, const Element& before) {
        return insertBefore_(node, before, nullptr);
    }
    /// Puts a deep copy of `node` directly before the child `before`;
    /// `node` stays where it is. Returns the copy now in the tree.
    /// @param node the element to copy
    /// @param before a child of this element
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the copy now in the tree
    Element insert_copy_before(const Element& node, const Element& before, std::error_code& ec) {
        return insertBefore_(node, before, &ec);
    }

    /// Puts `replacement` where the child `old_child` is, as append_move()
    /// moves it; `old_child` leaves the tree and lives on in its value.
    /// Returns the element now in the tree.
    /// @param replacement the element to move into the tree
    /// @param old_child the child to take out
    /// @return the element now in the tree
    Element replace_child(const Element& replacement, const Element& old_child) {
        return replace_(replacement, old_child, nullptr);
    }
    /// Puts `replacement` where the child `old_child` is, as append_move()
    /// moves it; `old_child` leaves the tree and lives on in its value.
    /// Returns the element now in the tree.
    /// @param replacement the element to move into the tree
    /// @param old_child the child to take out
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the element now in the tree
    Element replace_child(const Element& replacement, const Element& old_child,
                          std::error_code& ec) {
        return replace_(replacement, old_child, &ec);
    }

    /// A copy of the element, with its content when `deep` (else with its
    /// attributes only), put at the end of its parent's children. The root
    /// cannot be cloned: a document has one root.
    /// @param deep true: with all content; false: the element and its attributes only
    /// @return the copy, in the tree
    Element clone(bool deep = true) { return clone_(deep, nullptr); }
    /// A copy of the element, with its content when `deep` (else with its
    /// attributes only), put at the end of its parent's children. The root
    /// cannot be cloned: a document has one root.
    /// @param deep true: with all content; false: the element and its attributes only
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the copy, in the tree
    Element clone(bool deep, std::error_code& ec) { return clone_(deep, &ec); }

    /// Takes the element out of its tree; this value (and every copy) keeps it alive.
    void remove() { remove_(nullptr); }
    /// Takes the element out of its tree; this value (and every copy) keeps it alive.
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    void remove(std::error_code& ec) { remove_(&ec); }

    /// Navigation: none when there is no such node. The parent of the root
    /// is the document node; a removed element has no parent.
    /// @return the parent, or none
    std::optional<Element> parent() const { return step_(GetParentNode, "GetParentNode", nullptr); }
    /// Navigation: none when there is no such node. The parent of the root
    /// is the document node; a removed element has no parent.
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the parent, or none
    std::optional<Element> parent(std::error_code& ec) const {
        return step_(GetParentNode, "GetParentNode", &ec);
    }
    /// The first child element (text, comments and the like are skipped).
    /// @return the first child element, or none
    std::optional<Element> first_child() const {
        return step_(GetFirstChild, "GetFirstChild", nullptr);
    }
    /// The first child element (text, comments and the like are skipped).
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the first child element, or none
    std::optional<Element> first_child(std::error_code& ec) const {
        return step_(GetFirstChild, "GetFirstChild", &ec);
    }
    /// The last child element.
    /// @return the last child element, or none
    std::optional<Element> last_child() const {
        return stepConst_(GetLastChild, "GetLastChild", nullptr);
    }
    /// The last child element.
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the last child element, or none
    std::optional<Element> last_child(std::error_code& ec) const {
        return stepConst_(GetLastChild, "GetLastChild", &ec);
    }
    /// The next sibling element.
    /// @return the next sibling element, or none
    std::optional<Element> next_sibling() const {
        return step_(GetNextSibling, "GetNextSibling", nullptr);
    }
    /// The next sibling element.
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the next sibling element, or none
    std::optional<Element> next_sibling(std::error_code& ec) const {
        return step_(GetNextSibling, "GetNextSibling", &ec);
    }
    /// The previous sibling element.
    /// @return the previous sibling element, or none
    std::optional<Element> previous_sibling() const {
        return stepConst_(GetPreviousSibling, "GetPreviousSibling", nullptr);
    }
    /// The previous sibling element.
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the previous sibling element, or none
    std::optional<Element> previous_sibling(std::error_code& ec) const {
        return stepConst_(GetPreviousSibling, "GetPreviousSibling", &ec);
    }

    /// The child elements, in document order.
    /// @return the child elements
    Elements children() const { return children_(nullptr); }
    /// The child elements, in document order.
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the child elements
    Elements children(std::error_code& ec) const { return children_(&ec); }
    /// The child elements of that name.
    /// @param name a qualified name
    /// @return the child elements
    Elements children(std::string_view name) const { return childrenNamed_(name, nullptr); }
    /// The child elements of that name.
    /// @param name a qualified name
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the child elements
    Elements children(std::string_view name, std::error_code& ec) const {
        return childrenNamed_(name, &ec);
    }

    /// The elements and attributes an XPath expression selects with this
    /// node as context, in document order; empty when it selects none.
    /// @param xpath an XPath 1.0 expression
    /// @return the nodes selected, empty when none
    Elements select(std::string_view xpath) const { return select_(xpath, nullptr); }
    /// The elements and attributes an XPath expression selects with this
    /// node as context, in document order; empty when it selects none.
    /// @param xpath an XPath 1.0 expression
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the nodes selected, empty when none
    Elements select(std::string_view xpath, std::error_code& ec) const {
        return select_(xpath, &ec);
    }

    /// The whole subtree as a Record: name, value, attributes and
    /// namespace declarations, child elements at every depth.
    /// @return the record
    Record read_record() const { return readRecord_(nullptr); }
    /// The whole subtree as a Record: name, value, attributes and
    /// namespace declarations, child elements at every depth.
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the record
    Record read_record(std::error_code& ec) const { return readRecord_(&ec); }

    /// Builds the record's subtree at the end of the children and returns
    /// its top element. A subtree that cannot be built whole is taken out
    /// again: the tree is left as it was.
    /// @param record the subtree to build
    /// @return the top element of the new subtree
    Element append_record(const Record& record) { return appendRecord_(record, nullptr); }
    /// Builds the record's subtree at the end of the children and returns
    /// its top element. A subtree that cannot be built whole is taken out
    /// again: the tree is left as it was.
    /// @param record the subtree to build
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the top element of the new subtree
    Element append_record(const Record& record, std::error_code& ec) {
        return appendRecord_(record, &ec);
    }

    /// The value of an XPath expression of any type, with this node as
    /// context: `item.evaluate("count(value)").as_number()`.
    /// @param xpath an XPath 1.0 expression
    /// @return the value of the expression
    XPathValue evaluate(std::string_view xpath) const {
        return detail::evaluate(nullptr, handle(), xpath, nullptr);
    }
    /// The value of an XPath expression of any type, with this node as
    /// context: `item.evaluate("count(value)").as_number()`.
    /// @param xpath an XPath 1.0 expression
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the value of the expression
    XPathValue evaluate(std::string_view xpath, std::error_code& ec) const {
        return detail::evaluate(nullptr, handle(), xpath, &ec);
    }

private:
    std::string value_(std::error_code* ec) const {
        if (is_attribute()) return attributeValue_(ec);
        return detail::readText(GetElementValue, handle(), ec, "GetElementValue");
    }
    std::string text_(std::error_code* ec) const {
        return detail::readText(GetElementText, handle(), ec, "GetElementText");
    }
    void setValue_(std::string_view value, int cdata, std::error_code* ec) {
        detail::clear(ec);
        if (detail::refusedNul(ec, "SetElementValue", {value})) return;
        const std::string text(value);
        if (cdata == 0 && is_attribute()) {
            detail::failed(ec, PutAttributeValue(handle(), text.c_str()), "PutAttributeValue");
            return;
        }
        detail::failed(ec, SetElementValue(handle(), text.c_str(), cdata), "SetElementValue");
    }
    std::optional<std::string> attribute_(std::string_view name, std::error_code* ec) const {
        Attributes all = attributes_(ec);
        if (ec != nullptr && *ec) return std::nullopt;
        for (const Attribute& member : all) {
            if (member.is_namespace()) continue;
            std::string memberName =
                detail::readText(GetAttributeName, member.handle(), ec, "GetAttributeName");
            if (ec != nullptr && *ec) return std::nullopt;
            if (memberName == name) {
                std::string value = ec != nullptr ? member.value(*ec) : member.value();
                if (ec != nullptr && *ec) return std::nullopt;
                return value;
            }
        }
        return std::nullopt;
    }
    void setAttribute_(std::string_view name, std::string_view value, std::error_code* ec) {
        detail::clear(ec);
        if (detail::refusedNul(ec, "SetAttribute", {name, value})) return;
        detail::failed(
            ec, SetAttribute(handle(), std::string(name).c_str(), std::string(value).c_str()),
            "SetAttribute", name);
    }
    void removeAttribute_(std::string_view name, std::error_code* ec) {
        detail::clear(ec);
        if (detail::refusedNul(ec, "RemoveAttribute", {name})) return;
        detail::failed(ec, RemoveAttribute(handle(), std::string(name).c_str()), "RemoveAttribute",
                       name);
    }
    Attributes attributes_(std::error_code* ec) const {
        void* self = handle();
        return detail::readList<Attribute>(
            [self](void** array, unsigned long capacity, unsigned long* stored,
                   unsigned int* code) {
                return GetAttributes(self, array, capacity, stored, code);
            },
            ec, "GetAttributes");
    }
    Element create_(std::string_view name, const std::string_view* value,
                    std::string_view namespaceUri, int cdata, std::error_code* ec) {
        detail::clear(ec);
        if (detail::refusedNul(
                ec, "CreateElement",
                {name, value != nullptr ? *value : std::string_view(), namespaceUri}))
            return Element();
        const std::string ownName(name);
        const std::string uri(namespaceUri);
        const char* uriOrNull = namespaceUri.empty() ? nullptr : uri.c_str();
        unsigned int code = 0;
        void* made = nullptr;
        if (value == nullptr) {
            made = CreateElement(handle(), ownName.c_str(), uriOrNull, &code);
        } else {
            made = CreateElementWithValue(handle(), ownName.c_str(), std::string(*value).c_str(),
                                          uriOrNull, cdata, &code);
        }
        return adopt_(made, code, ec, value == nullptr ? "CreateElement" : "CreateElementWithValue",
                      name);
    }
    Element appendMove_(const Element& child, std::error_code* ec) {
        detail::clear(ec);
        unsigned int code = 0;
        void* made = AppendChild(handle(), child.handle(), &code);
        return adopt_(made, code, ec, "AppendChild");
    }
    Element insertBefore_(const Element& node, const Element& before, std::error_code* ec) {
        detail::clear(ec);
        unsigned int code = 0;
        void* made = InsertBefore(handle(), node.handle(), before.handle(), &code);
        return adopt_(made, code, ec, "InsertBefore");
    }
    Element replace_(const Element& replacement, const Element& oldChild, std::error_code* ec) {
        detail::clear(ec);
        unsigned int code = 0;
        void* made = ReplaceChild(handle(), replacement.handle(), oldChild.handle(), &code);
        return adopt_(made, code, ec, "ReplaceChild");
    }
    Element clone_(bool deep, std::error_code* ec) {
        detail::clear(ec);
        unsigned int code = 0;
        void* made = CloneElement(handle(), deep ? 1 : 0, &code);
        return adopt_(made, code, ec, "CloneElement");
    }
    void remove_(std::error_code* ec) {
        detail::clear(ec);
        detail::failed(ec, RemoveElement(handle()), "RemoveElement");
    }

    // Depth first with a stack of its own: a tree may be deeper than the call stack.
    Record readRecord_(std::error_code* ec) const {
        detail::clear(ec);
        std::error_code local;
        std::error_code& failure = ec != nullptr ? *ec : local;
        Record top;
        std::vector<std::pair<Element, Record*>> pending;
        pending.emplace_back(*this, &top);
        while (!pending.empty()) {
            const Element node = std::move(pending.back().first);
            Record& record = *pending.back().second;
            pending.pop_back();
            record.name = node.name(failure);
            if (!failure) record.value = node.value(failure);
            if (!failure && !node.is_attribute()) {
                for (const Attribute& attribute : node.attributes(failure)) {
                    if (failure) break;
                    std::string name = attribute.name(failure);
                    if (!failure)
                        record.attributes.emplace_back(std::move(name), attribute.value(failure));
                    if (failure) break;
                }
            }
            Elements children;
            if (!failure && !node.is_attribute()) children = node.children(failure);
            if (failure) {
                if (ec == nullptr)
                    detail::failed(nullptr, static_cast<unsigned int>(failure.value()),
                                   "read_record");
                return {};
            }
            // Sized before their addresses are taken; pushed last first, so
            // that the records are filled in document order.
            record.children.resize(children.size());
            for (size_t i = children.size(); i-- > 0;)
                pending.emplace_back(std::move(children[i]), &record.children[i]);
        }
        return top;
    }

    Element appendRecord_(const Record& record, std::error_code* ec) {
        detail::clear(ec);
        std::error_code local;
        std::error_code& failure = ec != nullptr ? *ec : local;
        // What was built goes again unless the whole record was: after a
        // failed call, and after an exception (std::bad_alloc) alike.
        struct Undo {
            Element top;
            bool done = false;
            ~Undo() {
                std::error_code ignored;
                if (!done && top) top.remove_(&ignored);
            }
        } undo;
        std::vector<std::pair<Element, const Record*>> pending;
        pending.emplace_back(*this, &record);
        while (!pending.empty() && !failure) {
            Element parent = std::move(pending.back().first);
            const Record& next = *pending.back().second;
            pending.pop_back();
            const std::string_view value(next.value);
            Element made = next.value.empty() && !next.cdata
                               ? parent.create_(next.name, nullptr, next.namespace_uri, 0, &failure)
                               : parent.create_(next.name, &value, next.namespace_uri,
                                                next.cdata ? 1 : 0, &failure);
            if (failure) break;
            // The top is held by the undo first, by a move that cannot fail.
            Element* current = &made;
            if (!undo.top) {
                undo.top = std::move(made);
                current = &undo.top;
            }
            for (const auto& attribute : next.attributes) {
                current->setAttribute_(attribute.first, attribute.second, &failure);
                if (failure) break;
            }
            for (size_t i = next.children.size(); i-- > 0;)
                pending.emplace_back(*current, &next.children[i]);
        }
        if (!failure) {
            undo.done = true;
            return std::move(undo.top);
        }
        if (ec == nullptr) {
            const unsigned int code = static_cast<unsigned int>(failure.value());
            detail::failed(nullptr, code, "append_record", record.name);
        }
        return Element();
    }

    // A handle a call returned: adopted; a null one with code 0 is still a failure.
    static Element adopt_(void* made, unsigned int code, std::error_code* ec, const char* function,
                          std::string_view argument = {}) {
        Element result(made);
        if (made == nullptr && code == 0) code = static_cast<unsigned int>(errc::failed);
        if (made == nullptr) detail::failed(ec, code, function, argument);
        return result;
    }

    using Step = void* (*)(void*, unsigned int*);
    using ConstStep = void* (*)(const void*, unsigned int*);
    // "No such node" is code 1 with a null handle: none, not a failure. An
    // empty value is refused as the library refuses a null handle.
    std::optional<Element> found_(void* next, unsigned int code, std::error_code* ec,
                                  const char* function) const {
        if (next != nullptr) return Element(next);
        if (handle() == nullptr) {
            detail::failed(ec, static_cast<unsigned int>(errc::bad_parameter), function);
        } else if (code != static_cast<unsigned int>(errc::failed)) {
            detail::failed(ec, code, function);
        }
        return std::nullopt;
    }
    std::optional<Element> step_(Step step, const char* function, std::error_code* ec) const {
        detail::clear(ec);
        unsigned int code = 0;
        void* next = handle() == nullptr ? nullptr : step(handle(), &code);
        return found_(next, code, ec, function);
    }
    std::optional<Element> stepConst_(ConstStep step, const char* function,
                                      std::error_code* ec) const {
        detail::clear(ec);
        unsigned int code = 0;
        void* next = handle() == nullptr ? nullptr : step(handle(), &code);
        return found_(next, code, ec, function);
    }

    Elements children_(std::error_code* ec) const {
        void* self = handle();
        return detail::readList<Element>(
            [self](void** array, unsigned long capacity, unsigned long* stored,
                   unsigned int* code) {
                return GetAllChildElements(self, array, capacity, stored, code);
            },
            ec, "GetAllChildElements");
    }
    Elements childrenNamed_(std::string_view name, std::error_code* ec) const {
        detail::clear(ec);
        if (detail::refusedNul(ec, "GetElementsByElementName", {name})) return {};
        void* self = handle();
        const std::string ownName(name);
        return detail::readList<Element>(
            [self, &ownName](void** array, unsigned long capacity, unsigned long* stored,
                             unsigned int* code) {
                return GetElementsByElementName(self, ownName.c_str(), array, capacity, stored,
                                                code);
            },
            ec, "GetElementsByElementName", name);
    }
    Elements select_(std::string_view xpath, std::error_code* ec) const {
        detail::clear(ec);
        if (detail::refusedNul(ec, "SelectNodesInElement", {xpath})) return {};
        void* self = handle();
        const std::string expression(xpath);
        return detail::readList<Element>(
            [self, &expression](void** array, unsigned long capacity, unsigned long* stored,
                                unsigned int* code) {
                *code = SelectNodesInElement(self, expression.c_str(), array, capacity, stored);
                return *stored;
            },
            ec, "SelectNodesInElement", xpath);
    }
};

}  // namespace zorvik

#endif
