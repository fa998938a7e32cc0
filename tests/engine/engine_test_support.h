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

#include "libZorvik/engine/node.h"
#include "libZorvik/engine/xml_parser.h"
#include "libZorvik/engine/xml_writer.h"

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

inline std::string serialized(const Document& document, unsigned long options = kSerializeOptions) {
    std::string out;
    EXPECT_TRUE(XMLDataWithOptions(document, options, out));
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

// Everything written to fd 2 while it lives goes to a private file instead.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        char path[] = "/tmp/zorvik-stderr-XXXXXX";
        file_ = mkstemp(path);
        unlink(path);
        saved_ = dup(2);
        dup2(file_, 2);
    }
    ~StderrCapture() {
        restore();
        close(file_);
    }

    std::string text() {
        restore();
        std::string written;
        char chunk[4096];
        lseek(file_, 0, SEEK_SET);
        for (ssize_t got; (got = read(file_, chunk, sizeof chunk)) > 0;)
            written.append(chunk, static_cast<size_t>(got));
        return written;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }

    int file_ = -1;
    int saved_ = -1;
};

}  // namespace enginetest

#endif
