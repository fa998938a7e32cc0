// The nodes of a document as C++ values (see zorvik/document.hpp): values
// own their element handles and free them, so no caller ever calls
// DeleteNode. Node holds the handle; Attribute is a member of an element's
// attribute list.
#ifndef ZORVIK_NODE_HPP
#define ZORVIK_NODE_HPP

#include <atomic>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "zorvik/error.hpp"
#include "zorvik/handle_calls.hpp"
#include "zorvik/zorvik.hpp"

namespace zorvik {

/// What Element and Attribute share: the ownership of one element handle.
///
/// The handle holds its own reference to its node: the node lives while a
/// value holds it, also when it has been taken out of its tree or its
/// document has been destroyed. A copy shares the handle with its source (a
/// count made at the first copy), so copying never fails and costs no
/// library call; the handle is freed with the last value that holds it. A
/// moved-from or default-constructed value names no node; operations on it
/// fail with errc::bad_parameter.
///
/// Values follow the library's threading rule: a document and everything
/// obtained from it, copies of these values included, are used by one
/// thread at a time.
class Node {
public:
    /// Names no node.
    Node() noexcept = default;
    /// Takes over `handle` (from the handle API); it is freed with the last
    /// value that holds it.
    /// @param handle a handle from the handle API
    explicit Node(void* handle) noexcept : handle_(handle) {}
    /// Another value of the same node (not a copy of the node).
    /// @param other the value whose node this one names too
    Node(const Node& other) : handle_(other.handle_), shared_(other.share()) {}
    /// Takes over other's handle; other then names no node.
    /// @param other the value to take the handle from
    Node(Node&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)),
          shared_(std::exchange(other.shared_, nullptr)) {}
    /// Gives up this value's node, then names other's.
    /// @param other the other value
    /// @return this value
    Node& operator=(const Node& other) {
        if (this != &other) Node(other).swap(*this);
        return *this;
    }
    /// Gives up this value's node, then takes over other's handle.
    /// @param other the other value
    /// @return this value
    Node& operator=(Node&& other) noexcept {
        Node(std::move(other)).swap(*this);
        return *this;
    }
    /// Frees the handle when no other value holds it; the document is not changed.
    ~Node() {
        if (shared_ != nullptr) {
            if (--shared_->owners != 0) return;
            delete shared_;
        }
        if (handle_ != nullptr) DeleteNode(handle_);
    }

    /// True when the value names a node.
    explicit operator bool() const noexcept { return handle_ != nullptr; }
    /// The handle, for the handle API; it stays owned by this value, and is
    /// the same for all copies.
    /// @return the handle, still owned by this value
    void* handle() const noexcept { return handle_; }
    /// Exchanges the nodes two values name.
    /// @param other the other value
    void swap(Node& other) noexcept {
        std::swap(handle_, other.handle_);
        std::swap(shared_, other.shared_);
    }

    /// True for an attribute (never for a namespace declaration or an element).
    /// @return whether the node is an attribute
    bool is_attribute() const noexcept { return handle_ != nullptr && NodeIsAttribute(handle_); }

    /// The qualified name; "xmlns:prefix" (or "xmlns" for the default
    /// namespace) for a namespace declaration, empty for the document node.
    /// @return the name
    std::string name() const { return name_(nullptr); }
    /// name(), reporting a failure in ec instead of throwing.
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the name
    std::string name(std::error_code& ec) const { return name_(&ec); }

protected:
    /// name(), reporting into *ec when ec is given, else throwing.
    /// @param ec where a failure is reported; null: it is thrown as zorvik::error
    /// @return the name
    std::string name_(std::error_code* ec) const {
        std::string name = detail::readText(GetElementName, handle_, ec, "GetElementName");
        // The library names a default namespace declaration "xmlns:".
        if (name == "xmlns:") name.pop_back();
        return name;
    }
    /// The value of an attribute or namespace declaration, as name_() reports.
    /// @param ec where a failure is reported; null: it is thrown as zorvik::error
    /// @return the value
    std::string attributeValue_(std::error_code* ec) const {
        return detail::readText(GetAttributeValue, handle_, ec, "GetAttributeValue");
    }

private:
    struct Shared {
        std::atomic<unsigned long> owners;
    };
    // The count of the values that hold handle_, made at the first copy.
    Shared* share() const {
        if (handle_ == nullptr) return nullptr;
        if (shared_ == nullptr) shared_ = new Shared{{1}};
        ++shared_->owners;
        return shared_;
    }

    void* handle_ = nullptr;
    mutable Shared* shared_ = nullptr;
};

/// One member of Element::attributes(): an attribute, or a namespace
/// declaration (is_namespace()), of the element it was read from.
class Attribute : public Node {
public:
    using Node::Node;

    /// True for a namespace declaration: name() is then "xmlns:prefix" or
    /// "xmlns" and value() the namespace URI.
    /// @return whether it is a namespace declaration
    bool is_namespace() const noexcept { return handle() != nullptr && !is_attribute(); }

    /// The value (the URI of a namespace declaration).
    /// @return the value
    std::string value() const { return attributeValue_(nullptr); }
    /// value(), reporting a failure in ec instead of throwing.
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the value
    std::string value(std::error_code& ec) const { return attributeValue_(&ec); }

    /// Replaces the value in place (the URI of a namespace declaration).
    /// @param value the text
    void set_value(std::string_view value) { setValue_(value, nullptr); }
    /// set_value(), reporting a failure in ec instead of throwing.
    /// @param value the text
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    void set_value(std::string_view value, std::error_code& ec) { setValue_(value, &ec); }

private:
    void setValue_(std::string_view value, std::error_code* ec) {
        detail::clear(ec);
        if (detail::refusedNul(ec, "PutAttributeValue", {value})) return;
        detail::failed(ec, PutAttributeValue(handle(), detail::terminated(value).c_str()),
                       "PutAttributeValue");
    }
};

}  // namespace zorvik

#endif
