// Documents whose DTD, general entity or parameter entity names `target` as
// a SYSTEM identifier: loading any of them must not read or wait on it.
#ifndef ZORVIK_TEST_HOSTILE_DOCUMENTS_H
#define ZORVIK_TEST_HOSTILE_DOCUMENTS_H

#include <string>
#include <vector>

inline std::vector<std::string> documentsNamingSystemId(const std::string& target) {
    return {
        "<!DOCTYPE cmd SYSTEM '" + target + "'><cmd/>",
        "<!DOCTYPE cmd [<!ENTITY e SYSTEM '" + target + "'>]><cmd>&e;</cmd>",
        "<!DOCTYPE cmd [<!ENTITY % p SYSTEM '" + target + "'> %p;]><cmd/>",
    };
}

#endif
