// The document end probe and the container split on arbitrary bytes: the
// split's pieces must add up to the input, byte for byte.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string_view>

#include "fuzz_logging.h"
#include "zorvik/zorvik.h"

namespace {

constexpr std::string_view kEndMarker = "</cmd>";

void require(bool condition) {
    if (!condition) abort();
}

// rootClosed: the probe saw the root element end with more bytes behind it.
void checkSplit(const uint8_t* data, size_t size, bool rootClosed) {
    char* xml = nullptr;
    unsigned char* appData = nullptr;
    unsigned long xmlSize = 0;
    unsigned long appDataSize = 0;
    if (DivideXMLandAppData(data, size, &xml, &xmlSize, &appData, &appDataSize) != 0) {
        require(xml == nullptr && appData == nullptr && appDataSize == 0);
        return;
    }
    require(xml != nullptr && xml[xmlSize] == '\0');
    require(xmlSize + appDataSize == size);
    require(memcmp(xml, data, xmlSize) == 0);
    require((appData == nullptr) == (appDataSize == 0));
    if (appDataSize != 0) require(memcmp(appData, data + xmlSize, appDataSize) == 0);
    if (rootClosed || appDataSize != 0) {
        // The XML part ends with the first end marker.
        const std::string_view text(xml, xmlSize);
        const size_t at = text.find(kEndMarker);
        require(at != std::string_view::npos && at + kEndMarker.size() == text.size());
    }
    free(xml);
    free(appData);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zorvik_fuzz::routeLogToTempFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool rootClosed = false;
    unsigned long line = 0;
    unsigned long column = 0;
    const unsigned int code = XMLParseExec(data, size, &rootClosed, &line, &column);
    require(code == 0 || code == 1 || code == 6);
    checkSplit(data, size, code == 0 && rootClosed);
    return 0;
}
