// A subtree of a document as plain values, the C++ form of the traverser's
// node-info records (zvnodeinfo_t): Element::read_record() fills one,
// Element::append_record() builds a subtree from one.
#ifndef ZORVIK_RECORD_HPP
#define ZORVIK_RECORD_HPP

#include <string>
#include <utility>
#include <vector>

namespace zorvik {

/// One element with its attributes and child elements, each a Record too.
struct Record {
    /// The qualified name.
    std::string name;
    /// The value: the first text child (for an attribute, its value).
    std::string value;
    /// When adding: the value becomes a CDATA section. Read records carry
    /// false: the library does not tell text from CDATA.
    bool cdata = false;
    /// When adding: the default namespace of the new element, none when
    /// empty. Read records carry the declarations among the attributes.
    std::string namespace_uri;
    /// The attributes by name and value, then the namespace declarations
    /// ("xmlns:p" and "xmlns" with their URI).
    std::vector<std::pair<std::string, std::string>> attributes;
    /// The child elements, in document order.
    std::vector<Record> children;
};

/// Two records are equal when every field is, at every level.
/// @param a a record
/// @param b another record
/// @return whether they are equal
inline bool operator==(const Record& a, const Record& b) {
    return a.name == b.name && a.value == b.value && a.cdata == b.cdata &&
           a.namespace_uri == b.namespace_uri && a.attributes == b.attributes &&
           a.children == b.children;
}
/// Two records differ when a field does, at any level.
/// @param a a record
/// @param b another record
/// @return whether they differ
inline bool operator!=(const Record& a, const Record& b) { return !(a == b); }

}  // namespace zorvik

#endif
