// Helpers for tests of element handles: documents from text, compact XML of a
// document, names and texts through the two-call protocol, and a set of
// handles freed at the end of a test.
#ifndef ZORVIK_TESTS_SUPPORT_ELEMENT_HANDLES_H
#define ZORVIK_TESTS_SUPPORT_ELEMENT_HANDLES_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zorvik/zorvik.hpp"

namespace element_handles {

inline void* loadDocument(const std::string& text) {
    unsigned int code = 99;
    void* doc =
        CreateDocByBin(reinterpret_cast<const unsigned char*>(text.data()), text.size(), 0, &code);
    EXPECT_NE(doc, nullptr) << text;
    EXPECT_EQ(code, 0u);
    return doc;
}

// The document's XML without its declaration and without the pretty
// printer's line breaks and indentation.
inline std::string compactXml(const void* doc) {
    unsigned int code = 99;
    const unsigned long length = GetXMLTextData(doc, nullptr, 0, &code);
    std::string text(length + 1, '\0');
    GetXMLTextData(doc, &text[0], text.size(), &code);
    text.resize(length);
    const size_t declarationEnd = text.find("?>");
    if (declarationEnd != std::string::npos) text.erase(0, declarationEnd + 2);
    std::string compact;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
            continue;
        }
        compact += text[i];
    }
    return compact;
}

using TextGetter = unsigned long (*)(const void*, char*, unsigned long, unsigned int*);

// A text through the two-call protocol; "<code N>" when a call fails.
inline std::string textOf(TextGetter get, const void* handle) {
    unsigned int code = 99;
    const unsigned long length = get(handle, nullptr, 0, &code);
    if (code != 0) return "<code " + std::to_string(code) + ">";
    std::vector<char> buffer(length + 1, 'x');
    if (get(handle, buffer.data(), buffer.size(), &code) != length || code != 0)
        return "<code " + std::to_string(code) + ">";
    EXPECT_EQ(buffer[length], '\0');
    return std::string(buffer.data(), length);
}

inline std::string nameOf(const void* handle) { return textOf(GetElementName, handle); }

// What the "0x%p" of a bad-parameter record prints for a pointer.
inline std::string pointerText(const void* pointer) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%p", pointer);
    return text;
}

// Handles a test takes; every one is freed with DeleteNode at the end.
class Handles {
public:
    Handles() = default;
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
    ~Handles() { clear(); }
    void clear() {
        for (void* handle : handles_) DeleteNode(handle);
        handles_.clear();
    }
    void* keep(void* handle) {
        if (handle != nullptr) handles_.push_back(handle);
        return handle;
    }

private:
    std::vector<void*> handles_;
};

// The child elements of a handle, kept in `handles`.
inline std::vector<void*> childrenOf(void* element, Handles& handles) {
    unsigned long count = 0;
    unsigned int code = 99;
    const unsigned long n = GetAllChildElements(element, nullptr, 0, &count, &code);
    std::vector<void*> children(n, nullptr);
    if (n > 0) GetAllChildElements(element, children.data(), n, &count, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(count, n);
    for (void* child : children) handles.keep(child);
    return children;
}

}  // namespace element_handles

#endif
