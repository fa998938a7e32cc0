// The two-call size protocol of the text getters, into a std::string.
#include "zorvik/traverser/node_text.h"

#include <cstdlib>
#include <new>

#include "common_api.h"

// Asks fetch for the length with no buffer, allocates one byte more for the terminator, calls
// fetch again for the text and copies that into the caller's string.
unsigned int retrieveNodeKeyValue(ZvTextFetch fetch, const void* pNode, std::string* pText) {
    if (fetch == nullptr || pText == nullptr) {
        ZV_LOG('e', 0, "invalid parameter.");
        return ZV_ERR_FAILED;
    }
    unsigned int code = 0;
    const unsigned long length = fetch(pNode, nullptr, 0, &code);
    if (code != 0) return ZV_ERR_FAILED;
    char* buffer = static_cast<char*>(std::malloc(length + 1));
    if (buffer == nullptr) {
        ZV_LOG('e', 0, "memory shortage.");
        return ZV_ERR_MEMORY;
    }
    // Terminated beforehand, so that assign finds an empty text even if fetch stores nothing.
    buffer[0] = '\0';
    fetch(pNode, buffer, length + 1, &code);
    unsigned int result = code != 0 ? ZV_ERR_FAILED : ZV_ERR_NONE;
    if (code == 0) {
        // Caught here because an exception leaving the function would skip the free below.
        try {
            pText->assign(buffer);
        } catch (const std::bad_alloc&) {
            ZV_LOG('e', 0, "memory shortage.");
            result = ZV_ERR_MEMORY;
        }
    }
    std::free(buffer);
    return result;
}
