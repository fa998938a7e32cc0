/*
 * Copies an error's message and position out of libxml2's struct into one that owns its text.
 */
#include "engine/parse_diagnostic.h"

#include <libxml/xmlerror.h>

#include <string_view>

namespace zorvik {
namespace engine {

ParseDiagnostic diagnosticOf(const xmlError& error) {
    ParseDiagnostic diagnostic;
    // Without a message the line and column stay 0 too, whatever the error holds.
    if (error.message == nullptr) return diagnostic;
    std::string_view message(error.message);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.remove_suffix(1);
    diagnostic.message.assign(message);
    diagnostic.line = error.line;
    diagnostic.column = error.int2;  // libxml2 keeps the column there
    return diagnostic;
}

}  // namespace engine
}  // namespace zorvik
