// The C++ interface of libzorvik.so: documents and their nodes as values
// that own their handles, strings in one call, failures as zorvik::error or
// a std::error_code, lists as ranges. Header-only, over the handle calls of
// zorvik.hpp; it adds no exported name.
//
//     auto doc = zorvik::Document::from_container(bytes.data(), bytes.size());
//     for (const auto& item : doc.select("//item"))
//         std::cout << item.attribute("id").value_or("-") << '\n';
//
// Every operation throws zorvik::error (a std::system_error with the
// library's code in zorvik::category()) when it fails, and has an overload
// that takes a std::error_code& last, reports the failure there and does not
// throw (std::bad_alloc aside).
#ifndef ZORVIK_DOCUMENT_HPP
#define ZORVIK_DOCUMENT_HPP

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "zorvik/element.hpp"
#include "zorvik/error.hpp"
#include "zorvik/handle_calls.hpp"
#include "zorvik/node.hpp"
#include "zorvik/xpath_value.hpp"
#include "zorvik/zorvik.hpp"

namespace zorvik {

// Sizes pass to the handle API as unsigned long without loss.
static_assert(sizeof(std::size_t) <= sizeof(unsigned long), "size_t fits unsigned long");

/// One document with its application data. Move-only: it owns the document
/// handle and frees it with itself. Values of its nodes may outlive it; each
/// then keeps its node, outside any document.
class Document {
public:
    /// Names no document; every operation on it fails with errc::bad_parameter.
    Document() noexcept = default;
    /// Takes over a handle from the handle API (or from release()).
    /// @param handle a handle from the handle API
    explicit Document(void* handle) noexcept : handle_(handle) {}
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    /// Takes over other's document; other then names none.
    /// @param other the value to take the document from
    Document(Document&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    /// Frees this value's document, then takes over other's.
    /// @param other the other value
    /// @return this value
    Document& operator=(Document&& other) noexcept {
        if (this != &other) {
            if (handle_ != nullptr) DeleteDoc(handle_);
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    ~Document() {
        if (handle_ != nullptr) DeleteDoc(handle_);
    }

    /// A container: XML text whose root is `cmd`, up to the first "</cmd>",
    /// then the application data. The bytes stay the caller's.
    /// @param data the bytes
    /// @param size the number of bytes
    /// @return the document
    static Document from_container(const void* data, std::size_t size) {
        return load_(data, size, ZORVIK_KIND_CONTAINER, nullptr);
    }
    /// A container: XML text whose root is `cmd`, up to the first "</cmd>",
    /// then the application data. The bytes stay the caller's.
    /// @param data the bytes
    /// @param size the number of bytes
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the document
    static Document from_container(const void* data, std::size_t size, std::error_code& ec) {
        return load_(data, size, ZORVIK_KIND_CONTAINER, &ec);
    }
    /// A container in a vector, as container() gives it.
    /// @param bytes the container's bytes
    /// @return the document
    static Document from_container(const std::vector<unsigned char>& bytes) {
        return load_(bytes.data(), bytes.size(), ZORVIK_KIND_CONTAINER, nullptr);
    }
    /// A container in a vector, as container() gives it.
    /// @param bytes the container's bytes
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the document
    static Document from_container(const std::vector<unsigned char>& bytes, std::error_code& ec) {
        return load_(bytes.data(), bytes.size(), ZORVIK_KIND_CONTAINER, &ec);
    }
    /// XML text alone (up to its first NUL), with no application data.
    /// @param text the text
    /// @return the document
    static Document from_xml(std::string_view text) {
        return load_(text.data(), text.size(), ZORVIK_KIND_XML_TEXT, nullptr);
    }
    /// XML text alone (up to its first NUL), with no application data.
    /// @param text the text
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the document
    static Document from_xml(std::string_view text, std::error_code& ec) {
        return load_(text.data(), text.size(), ZORVIK_KIND_XML_TEXT, &ec);
    }
    /// A file of XML text (never application data: see save()).
    /// @param path the file's path
    /// @return the document
    static Document from_file(const std::string& path) { return fromFile_(path, nullptr); }
    /// A file of XML text (never application data: see save()).
    /// @param path the file's path
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the document
    static Document from_file(const std::string& path, std::error_code& ec) {
        return fromFile_(path, &ec);
    }
    /// A new document of XML 1.0 in UTF-8 whose root element is empty.
    /// @param root_name the qualified name of the root element
    /// @return the new document
    static Document create(std::string_view root_name) { return create_(root_name, nullptr); }
    /// A new document of XML 1.0 in UTF-8 whose root element is empty.
    /// @param root_name the qualified name of the root element
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the new document
    static Document create(std::string_view root_name, std::error_code& ec) {
        return create_(root_name, &ec);
    }

    /// True when the value names a document.
    explicit operator bool() const noexcept { return handle_ != nullptr; }
    /// The handle, for the handle API; it stays owned by this value.
    /// @return the handle, still owned by this value
    void* handle() const noexcept { return handle_; }
    /// Gives up ownership: the caller frees the returned handle with DeleteDoc.
    /// @return the handle, now the caller's
    void* release() noexcept { return std::exchange(handle_, nullptr); }

    /// The root element.
    /// @return the root element
    Element root() const { return root_(nullptr); }
    /// The root element.
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the root element
    Element root(std::error_code& ec) const { return root_(&ec); }

    /// The elements and attributes an XPath expression selects, in document
    /// order; empty when it selects none.
    /// @param xpath an XPath 1.0 expression
    /// @return the nodes selected, empty when none
    Elements select(std::string_view xpath) const { return select_(xpath, nullptr); }
    /// The elements and attributes an XPath expression selects, in document
    /// order; empty when it selects none.
    /// @param xpath an XPath 1.0 expression
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the nodes selected, empty when none
    Elements select(std::string_view xpath, std::error_code& ec) const {
        return select_(xpath, &ec);
    }

    /// The value of an XPath expression of any type, with the document node
    /// as context: `doc.evaluate("count(//item)").as_number()`.
    /// @param xpath an XPath 1.0 expression
    /// @return the value of the expression
    XPathValue evaluate(std::string_view xpath) const {
        return detail::evaluate(handle_, nullptr, xpath, nullptr);
    }
    /// The value of an XPath expression of any type, with the document node
    /// as context: `doc.evaluate("count(//item)").as_number()`.
    /// @param xpath an XPath 1.0 expression
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the value of the expression
    XPathValue evaluate(std::string_view xpath, std::error_code& ec) const {
        return detail::evaluate(handle_, nullptr, xpath, &ec);
    }

    /// Binds prefixes for the document's later XPath expressions, as
    /// "xmlns:p='urn:p' xmlns:q='urn:q'"; the bindings win over the
    /// document's own declarations and replace earlier ones. A malformed
    /// value binds nothing: the library logs it and reports no failure.
    /// @param declarations namespace declarations, as "xmlns:p='urn:p' xmlns:q='urn:q'"
    void set_selection_namespaces(std::string_view declarations) {
        setNamespaces_(declarations, nullptr);
    }
    /// Binds prefixes for the document's later XPath expressions, as
    /// "xmlns:p='urn:p' xmlns:q='urn:q'"; the bindings win over the
    /// document's own declarations and replace earlier ones. A malformed
    /// value binds nothing: the library logs it and reports no failure.
    /// @param declarations namespace declarations, as "xmlns:p='urn:p' xmlns:q='urn:q'"
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    void set_selection_namespaces(std::string_view declarations, std::error_code& ec) {
        setNamespaces_(declarations, &ec);
    }

    /// The XML text, without the application data.
    /// @return the XML text
    std::string xml() const {
        return detail::readText(GetXMLTextData, handle_, nullptr, "GetXMLTextData");
    }
    /// The XML text, without the application data.
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the XML text
    std::string xml(std::error_code& ec) const {
        return detail::readText(GetXMLTextData, handle_, &ec, "GetXMLTextData");
    }

    /// The container: the XML text, then the application data. Fails for a
    /// document that would not read back the same (see the README's Containers).
    /// @return the container's bytes
    std::vector<unsigned char> container() const { return bytes_(GetXMLandAppDataBin, nullptr); }
    /// The container: the XML text, then the application data. Fails for a
    /// document that would not read back the same (see the README's Containers).
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the container's bytes
    std::vector<unsigned char> container(std::error_code& ec) const {
        return bytes_(GetXMLandAppDataBin, &ec);
    }

    /// The application data (empty when there is none).
    /// @return the application data
    std::vector<unsigned char> app_data() const { return bytes_(GetAppData, nullptr); }
    /// The application data (empty when there is none).
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    /// @return the application data
    std::vector<unsigned char> app_data(std::error_code& ec) const {
        return bytes_(GetAppData, &ec);
    }

    /// Replaces the application data by a copy of the bytes; none clears it.
    /// @param data the bytes
    /// @param size the number of bytes
    void set_app_data(const void* data, std::size_t size) { setAppData_(data, size, nullptr); }
    /// Replaces the application data by a copy of the bytes; none clears it.
    /// @param data the bytes
    /// @param size the number of bytes
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    void set_app_data(const void* data, std::size_t size, std::error_code& ec) {
        setAppData_(data, size, &ec);
    }
    /// Replaces the application data by a copy of the bytes.
    /// @param data the bytes
    void set_app_data(const std::vector<unsigned char>& data) {
        setAppData_(data.data(), data.size(), nullptr);
    }
    /// Replaces the application data by a copy of the bytes.
    /// @param data the bytes
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    void set_app_data(const std::vector<unsigned char>& data, std::error_code& ec) {
        setAppData_(data.data(), data.size(), &ec);
    }
    /// Replaces the application data by a copy of the bytes of the text.
    /// @param data the bytes
    void set_app_data(std::string_view data) { setAppData_(data.data(), data.size(), nullptr); }
    /// Replaces the application data by a copy of the bytes of the text.
    /// @param data the bytes
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    void set_app_data(std::string_view data, std::error_code& ec) {
        setAppData_(data.data(), data.size(), &ec);
    }

    /// Writes the XML text into the file, replacing it atomically. The
    /// application data is not written: for it, write container()'s bytes.
    /// @param path the file's path
    void save(const std::string& path) const { save_(path, nullptr); }
    /// Writes the XML text into the file, replacing it atomically. The
    /// application data is not written: for it, write container()'s bytes.
    /// @param path the file's path
    /// @param ec set to the library's code on failure, cleared on success; nothing is thrown
    void save(const std::string& path, std::error_code& ec) const { save_(path, &ec); }

private:
    static Document adopt_(void* made, unsigned int code, std::error_code* ec, const char* function,
                           std::string_view argument = {}) {
        Document result(made);
        if (made == nullptr && code == 0) code = static_cast<unsigned int>(errc::failed);
        if (made == nullptr) detail::failed(ec, code, function, argument);
        return result;
    }
    static Document load_(const void* data, std::size_t size, int kind, std::error_code* ec) {
        detail::clear(ec);
        unsigned int code = 0;
        void* made = CreateDocByBin(static_cast<const unsigned char*>(data),
                                    static_cast<unsigned long>(size), kind, &code);
        return adopt_(made, code, ec, "CreateDocByBin");
    }
    static Document fromFile_(const std::string& path, std::error_code* ec) {
        detail::clear(ec);
        if (detail::refusedNul(ec, "CreateDocByFile", {path})) return Document();
        unsigned int code = 0;
        void* made = CreateDocByFile(path.c_str(), &code);
        return adopt_(made, code, ec, "CreateDocByFile", path);
    }
    static Document create_(std::string_view rootName, std::error_code* ec) {
        detail::clear(ec);
        if (detail::refusedNul(ec, "CreateNewDoc", {rootName})) return Document();
        unsigned int code = 0;
        void* made = CreateNewDoc(std::string(rootName).c_str(), nullptr, nullptr, &code);
        return adopt_(made, code, ec, "CreateNewDoc", rootName);
    }

    Element root_(std::error_code* ec) const {
        detail::clear(ec);
        unsigned int code = 0;
        void* made = GetDocumentElement(handle_, &code);
        Element result(made);
        if (made == nullptr && code == 0) code = static_cast<unsigned int>(errc::failed);
        if (made == nullptr) detail::failed(ec, code, "GetDocumentElement");
        return result;
    }
    Elements select_(std::string_view xpath, std::error_code* ec) const {
        detail::clear(ec);
        if (detail::refusedNul(ec, "SelectNodes", {xpath})) return {};
        void* self = handle_;
        const std::string expression(xpath);
        return detail::readList<Element>(
            [self, &expression](void** array, unsigned long capacity, unsigned long* stored,
                                unsigned int* code) {
                *code = SelectNodes(self, expression.c_str(), array, capacity, stored);
                return *stored;
            },
            ec, "SelectNodes", xpath);
    }

    using BytesGetter = unsigned long (*)(void*, unsigned char*, unsigned long, unsigned int*);
    std::vector<unsigned char> bytes_(BytesGetter get, std::error_code* ec) const {
        detail::clear(ec);
        const char* function = get == &GetAppData ? "GetAppData" : "GetXMLandAppDataBin";
        for (;;) {
            unsigned int code = 0;
            const unsigned long size = get(handle_, nullptr, 0, &code);
            if (detail::failed(ec, code, function)) return {};
            std::vector<unsigned char> bytes(size);
            if (size == 0) return bytes;
            get(handle_, bytes.data(), size, &code);
            if (code == static_cast<unsigned int>(errc::buffer_too_small)) continue;
            if (detail::failed(ec, code, function)) return {};
            return bytes;
        }
    }
    void setAppData_(const void* data, std::size_t size, std::error_code* ec) {
        detail::clear(ec);
        // A null pointer with size 0 clears, as the library does for size 0.
        static const unsigned char kNone = 0;
        const unsigned char* bytes = size == 0 ? &kNone : static_cast<const unsigned char*>(data);
        detail::failed(ec, SetAppData(handle_, bytes, static_cast<unsigned long>(size)),
                       "SetAppData");
    }
    void setNamespaces_(std::string_view declarations, std::error_code* ec) {
        detail::clear(ec);
        if (detail::refusedNul(ec, "SetDocumentProperty", {declarations})) return;
        const std::string value(declarations);
        if (!SetDocumentProperty(handle_, "SelectionNamespaces", value.c_str()))
            detail::failed(ec, static_cast<unsigned int>(errc::bad_parameter),
                           "SetDocumentProperty", "SelectionNamespaces");
    }
    void save_(const std::string& path, std::error_code* ec) const {
        detail::clear(ec);
        if (detail::refusedNul(ec, "Save", {path})) return;
        detail::failed(ec, Save(handle_, path.c_str()), "Save", path);
    }

    void* handle_ = nullptr;
};

}  // namespace zorvik

#endif
