// Documents from arbitrary bytes, as a container (kind 1) and as XML text
// (kind 0). Whatever loads must serialize consistently, and a container
// loaded from bytes must come back identical from its own serialization.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fuzz_logging.h"
#include "zorvik/zorvik.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

void require(bool condition) {
    if (!condition) abort();
}

// The two-call protocol: size first, then a buffer of exactly that size.
Bytes containerOf(void* document) {
    unsigned int code = 1;
    const unsigned long size = GetXMLandAppDataBin(document, nullptr, 0, &code);
    require(code == 0 && size != 0);
    Bytes bytes(size);
    require(GetXMLandAppDataBin(document, bytes.data(), size, &code) == size && code == 0);
    return bytes;
}

Bytes appDataOf(void* document) {
    unsigned int code = 1;
    const unsigned long size = GetAppData(document, nullptr, 0, &code);
    require(code == 0);
    Bytes bytes(size);
    if (size != 0) require(GetAppData(document, bytes.data(), size, &code) == size && code == 0);
    return bytes;
}

Bytes textOf(void* document) {
    unsigned int code = 1;
    const unsigned long length = GetXMLTextData(document, nullptr, 0, &code);
    require(code == 0);
    Bytes text(length + 1);
    require(GetXMLTextData(document, reinterpret_cast<char*>(text.data()), length + 1, &code) ==
                length &&
            code == 0 && text[length] == '\0');
    text.pop_back();
    return text;
}

// The container is the XML text followed by the application data.
void checkSerialization(void* document, const Bytes& container) {
    const Bytes text = textOf(document);
    const Bytes appData = appDataOf(document);
    require(container.size() == text.size() + appData.size());
    require(memcmp(container.data(), text.data(), text.size()) == 0);
    require(appData.empty() ||
            memcmp(container.data() + text.size(), appData.data(), appData.size()) == 0);
}

// What a reload of a document's own container must give.
enum class Expect {
    // It came from a container whose XML part is text throughout.
    kSameDocument,
    // XML text: it may have another root or the marker in a comment, and what
    // follows its root element reads back as application data.
    kSameBytesIfReloaded,
    // An XML part is read up to its first NUL; what follows is lost.
    kAnything,
};

void checkRoundTrip(void* document, Expect expect) {
    const Bytes container = containerOf(document);
    checkSerialization(document, container);
    unsigned int code = 1;
    void* reloaded = CreateDocByBin(container.data(), container.size(), 1, &code);
    require((reloaded != nullptr) == (code == 0));
    if (reloaded == nullptr) {
        require(expect != Expect::kSameDocument);
        return;
    }
    if (expect != Expect::kAnything) require(containerOf(reloaded) == container);
    if (expect == Expect::kSameDocument) require(appDataOf(reloaded) == appDataOf(document));
    DeleteDoc(reloaded);
}

bool hasNulInXmlPart(const uint8_t* data, size_t size) {
    const unsigned long xmlSize = findApplicationData(data, size);
    return memchr(data, '\0', xmlSize != 0 ? xmlSize : size) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zorvik_fuzz::routeLogToTempFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const int kind : {1, 0}) {
        unsigned int code = 1;
        void* document = CreateDocByBin(data, size, kind, &code);
        require((document != nullptr) == (code == 0));
        if (document == nullptr) continue;
        checkRoundTrip(document, kind != 1                        ? Expect::kSameBytesIfReloaded
                                 : hasNulInXmlPart(data, size) ? Expect::kAnything
                                                               : Expect::kSameDocument);
        DeleteDoc(document);
    }
    return 0;
}
