// Shared by the engine's tests: parsing and serializing in one call, and a
// watch on this process's stderr.
#ifndef ZORVIK_TESTS_ENGINE_TEST_SUPPORT_H
#define ZORVIK_TESTS_ENGINE_TEST_SUPPORT_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/node.h"
#include "engine/xml_parser.h"
#include "engine/xml_writer.h"
#include "stderr_capture.h"

namespace enginetest {

using namespace zorvik::engine;

constexpr unsigned long kLoadOptions = kPreserveCDATA | kValidate;
constexpr unsigned long kSerializeOptions = kPrettyPrint | kIncludeContentTypeDeclaration;

inline ParseResult parseText(const std::string& text, unsigned long options = kLoadOptions) {
    return parseDocument(reinterpret_cast<const unsigned char*>(text.data()), text.size(), options);
}

// A document that must load cleanly.
inline Ref<Document> load(const std::string& text) {
    ParseResult result = parseText(text);
    EXPECT_TRUE(result.document) << text;
    EXPECT_EQ(result.error, 0) << text;
    return result.document;
}

// The platform's option bits, with "cmd" guarded as the library's containers need.
inline WriterOptions writerOptions(unsigned long bits = kSerializeOptions) {
    WriterOptions options = WriterOptions::fromPlatformBits(bits);
    options.guardedName = "cmd";
    return options;
}

inline std::string serialized(const Document& document, unsigned long options = kSerializeOptions) {
    std::string out;
    EXPECT_TRUE(XMLDataWithOptions(document, writerOptions(options), out));
    return out;
}

// The serialized text after the XML declaration and its line break.
inline std::string body(const Document& document) {
    const std::string text = serialized(document);
    return text.substr(text.find("?>\n") + 3);
}

inline std::string textOf(const Node& node) {
    std::string text;
    EXPECT_TRUE(node.stringValue(text));
    return text;
}

inline std::string nameOf(const Node& node) {
    return node.name() != nullptr ? *node.name() : std::string("(none)");
}

using ::StderrCapture;

}  // namespace enginetest

#endif
