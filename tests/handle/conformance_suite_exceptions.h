// The cases of the W3C XML conformance suite whose verdict differs from
// what their type asks, each with the reason why.
#ifndef ZORVIK_TESTS_CONFORMANCE_SUITE_EXCEPTIONS_H
#define ZORVIK_TESTS_CONFORMANCE_SUITE_EXCEPTIONS_H

#include <cstddef>

namespace conformance_suite {

enum class Reason {
    kUtf16,              // UTF-16 input: the loader takes UTF-8 bytes only
    kOtherEncoding,      // Latin-1 and other encodings: the loader takes UTF-8 bytes only
    kExternalEntities,   // the verdict depends on an external entity or DTD, never loaded
    kXml11,              // XML 1.1 rules, which libxml2 2.9.14 does not apply
    kFifthEditionNames,  // names by editions 1 to 4 of XML 1.0, where libxml2 applies the fifth
    kNamespaces,         // namespace errors do not refuse a document: names are kept as written
    kLibxml2,            // libxml2 2.9.14 accepts or refuses it against the rules
};

const char* describe(Reason reason);

struct Exception {
    const char* id;
    Reason reason;
};

extern const Exception kExceptions[];
extern const std::size_t kExceptionCount;

}  // namespace conformance_suite

#endif
