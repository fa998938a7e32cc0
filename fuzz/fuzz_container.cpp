// Documents from arbitrary bytes, as a container (kind 1) and as XML text
// (kind 0). Whatever loads must serialize consistently; its container reads
// back as the same document and data, or its write is refused (code 1); a
// container loaded from bytes comes back identical from its own serialization.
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
// False when the write is refused: its bytes would not read back as written.
bool containerOf(void* document, Bytes& bytes) {
    unsigned int code = 1;
    const unsigned long size = GetXMLandAppDataBin(document, nullptr, 0, &code);
    if (code == 1 && size == 0) return false;
    require(code == 0 && size != 0);
    bytes.assign(size, 0);
    require(GetXMLandAppDataBin(document, bytes.data(), size, &code) == size && code == 0);
    return true;
}

Bytes appDataOf(void* document) {
    unsigned int code = 1;
    const unsigned long size = GetAppData(document, nullptr, 0, &code);
    require(code == 0);
    Bytes bytes(size);
    if (size != 0) require(GetAppData(document, bytes.data(), size, &code) == size && code == 0);
    return bytes;
}

// False when the text cannot be written in the encoding it declares.
bool textOf(void* document, Bytes& text) {
    unsigned int code = 1;
    const unsigned long length = GetXMLTextData(document, nullptr, 0, &code);
    if (code == 1 && length == 0) return false;
    require(code == 0);
    text.assign(length + 1, 0);
    require(GetXMLTextData(document, reinterpret_cast<char*>(text.data()), length + 1, &code) ==
                length &&
            code == 0 && text[length] == '\0');
    text.pop_back();
    return true;
}

// The container is the XML text followed by the application data.
void checkSerialization(void* document, const Bytes& container) {
    Bytes text;
    require(textOf(document, text));
    const Bytes appData = appDataOf(document);
    require(container.size() == text.size() + appData.size());
    require(memcmp(container.data(), text.data(), text.size()) == 0);
    require(appData.empty() ||
            memcmp(container.data() + text.size(), appData.data(), appData.size()) == 0);
}

// Whether the document's container may be refused.
enum class Expect {
    // It came from a container whose XML part is text throughout: its root
    // is cmd, it ends the text, and nothing before it reads as "</cmd>".
    kWritable,
    // XML text: it may have another root, nodes after the root or the
    // marker in a comment; an XML part is read up to its first NUL.
    kMayBeRefused,
};

void checkRoundTrip(void* document, Expect expect) {
    Bytes text;
    Bytes container;
    if (!textOf(document, text)) {
        // Refused text is refused as a container too.
        require(!containerOf(document, container));
        return;
    }
    if (!containerOf(document, container)) {
        require(expect != Expect::kWritable);
        return;
    }
    checkSerialization(document, container);
    unsigned int code = 1;
    void* reloaded = CreateDocByBin(container.data(), container.size(), 1, &code);
    // A container the library writes always reads back, as the same bytes and data.
    require(reloaded != nullptr && code == 0);
    Bytes again;
    require(containerOf(reloaded, again) && again == container);
    require(appDataOf(reloaded) == appDataOf(document));
    DeleteDoc(reloaded);
}

bool hasNulInXmlPart(const uint8_t* data, size_t size) {
    const unsigned long xmlSize = findApplicationData(data, size);
    return memchr(data, '\0', xmlSize != 0 ? xmlSize : size) != nullptr;
}

// A container loads as the probe and a load of its XML part as text say,
// whether or not the probe's own parse built the document.
void checkAgainstTextLoad(const uint8_t* data, size_t size, void* document) {
    bool closed = false;
    unsigned long line = 0;
    unsigned long column = 0;
    const unsigned long xmlSize = findApplicationData(data, size);
    if (XMLParseExec(data, size, &closed, &line, &column) != 0 || !closed ||
        (line == 0 && column == 0) || xmlSize == 0) {
        return;
    }
    unsigned int code = 1;
    void* asText = CreateDocByBin(data, xmlSize, 0, &code);
    require((asText != nullptr) == (document != nullptr));
    if (asText == nullptr) return;
    Bytes text;
    Bytes expected;
    const bool written = textOf(document, text);
    require(written == textOf(asText, expected));
    require(!written || text == expected);
    require(appDataOf(document) == Bytes(data + xmlSize, data + size));
    DeleteDoc(asText);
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
        if (kind == 1) checkAgainstTextLoad(data, size, document);
        if (document == nullptr) continue;
        checkRoundTrip(document, kind == 1 && !hasNulInXmlPart(data, size) ? Expect::kWritable
                                                                           : Expect::kMayBeRefused);
        DeleteDoc(document);
    }
    return 0;
}
