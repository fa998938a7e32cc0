// Where and why libxml2 refused a text, as it reports an error: its message,
// line and column, for the records that tell a reader what to mend.
#ifndef ZORVIK_ENGINE_PARSE_DIAGNOSTIC_H
#define ZORVIK_ENGINE_PARSE_DIAGNOSTIC_H

#include <string>

struct _xmlError;

namespace zorvik {
namespace engine {

struct ParseDiagnostic {
    std::string message;  // without the line break libxml2 ends it with; empty: none
    int line = 0;
    int column = 0;
};

// libxml2's report of one error; no message when it has none. May throw std::bad_alloc.
ParseDiagnostic diagnosticOf(const _xmlError& error);

}  // namespace engine
}  // namespace zorvik

#endif
