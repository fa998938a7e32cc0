// Parsing XML text into a new document with libxml2: CDATA kept, indentation
// dropped (the tree builder's rule of blanks), internal entities substituted,
// no network, and no external entity or external DTD ever loaded.
#ifndef ZORVIK_ENGINE_XML_PARSER_H
#define ZORVIK_ENGINE_XML_PARSER_H

#include <cstddef>
#include <utility>

#include "engine/node.h"
#include "engine/parse_diagnostic.h"

namespace zorvik {
namespace engine {

// The platform's load option bits.
constexpr unsigned long kPreserveCDATA = 0x1000000;  // without it CDATA becomes plain text
constexpr unsigned long kValidate =
    0x2000;  // an internal DTD subset that declares elements is enforced

// The error of a parse refused because its entities expanded past the
// limit (libxml2's XML_ERR_ENTITY_LOOP, which its own check raises too).
constexpr long kEntityLimitExceeded = 89;

// The error of a parse refused because it refers to an entity declared only
// where the parse never reads (an external DTD or parameter entity): the
// document would load without that text (libxml2's XML_WAR_UNDECLARED_ENTITY).
constexpr long kUnreadEntity = 27;

struct ParseResult {
    ParseResult() = default;
    ParseResult(Ref<Document> parsed, long code, ParseDiagnostic why = ParseDiagnostic())
        : document(std::move(parsed)), error(code), diagnostic(std::move(why)) {}

    Ref<Document> document;  // null when the text is no well-formed XML
    long error = 0;          // libxml2's error number; beside a document: the DTD refused it
    // With an error: the first fatal error, else the first error, libxml2 reported.
    ParseDiagnostic diagnostic;
};

// Parses exactly `length` bytes; an empty buffer is error 4.
[[nodiscard]] ParseResult parseDocument(const unsigned char* bytes, size_t length,
                                        unsigned long options) noexcept;
// Parses a file's bytes the same way.
[[nodiscard]] ParseResult parseDocumentFile(const char* path, unsigned long options) noexcept;

}  // namespace engine
}  // namespace zorvik

#endif
