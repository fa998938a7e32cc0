// The container: the XML text of a document, ending with the first "</cmd>",
// directly followed by the document's raw application data.
#include "zorvik/handle/container.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common_api.h"
#include "zorvik/zorvik.h"
#include "libZorvik/container_format.h"
#include "libZorvik/document_end_probe.h"
#include "libZorvik/probed_document.h"

namespace zorvik {

// A size of 0 gives an empty string, not null, so null can only mean failure. The largest size is
// refused because size + 1 would wrap to 0 and the NUL would be written outside the block.
char* copyAsText(const unsigned char* bytes, unsigned long size) {
    if (size == static_cast<unsigned long>(-1)) return nullptr;  // no room for the NUL
    char* text = static_cast<char*>(std::malloc(size + 1));
    if (text == nullptr) return nullptr;
    // Skipped for size 0, since memcpy must not be given a null pointer even then.
    if (size != 0) std::memcpy(text, bytes, size);
    text[size] = '\0';
    return text;
}

namespace {

// The bytes behind the XML part, or null when there are none or they cannot be copied.
bool copyApplicationData(const unsigned char* bytes, unsigned long size, unsigned char** copy) {
    *copy = nullptr;
    // Nothing to copy is a success with a null copy; the return value, not the pointer, tells
    // failure.
    if (size == 0) return true;
    *copy = static_cast<unsigned char*>(std::malloc(size));
    if (*copy == nullptr) return false;
    std::memcpy(*copy, bytes, size);
    return true;
}

// After a failure the caller sees no buffers and no application data.
unsigned int failSplit(unsigned int code, char** pXMLdata, unsigned char** pAppData,
                       unsigned long* pAppDataSize) {
    *pXMLdata = nullptr;
    *pAppData = nullptr;
    *pAppDataSize = 0;
    // Handing the code back lets callers reset and leave in one statement. The XML size is not a
    // parameter here and keeps its value.
    return code;
}

}  // namespace
}  // namespace zorvik

unsigned long findApplicationData(const unsigned char* data, unsigned long size) {
    using zorvik::container::kEndMarker;
    if (data == nullptr || size < kEndMarker.size()) return 0;
    // glibc's memmem skips ahead by pairs of bytes; a search by first byte
    // stops at every "<", of which markup has many: twice as fast on 1 KB.
    const void* at = memmem(data, size, kEndMarker.data(), kEndMarker.size());
    if (at == nullptr) return 0;
    return static_cast<unsigned long>(static_cast<const unsigned char*>(at) - data) +
           kEndMarker.size();
}

unsigned int DivideXMLandAppData(const unsigned char* pData, unsigned long size, char** pXMLdata,
                                 unsigned long* pXMLdataSize, unsigned char** pAppData,
                                 unsigned long* pAppDataSize) {
    using namespace zorvik;
    if (pData == nullptr || pXMLdata == nullptr || pXMLdataSize == nullptr || pAppData == nullptr ||
        pAppDataSize == nullptr) {
        ZV_LOG('e', 0,
               "Bad parameter. pData[0x%p] pXMLdata[0x%p] pXMLdataSize[0x%p] pAppData[0x%p] "
               "pAppDataSize[0x%p]",
               static_cast<const void*>(pData), static_cast<void*>(pXMLdata),
               static_cast<void*>(pXMLdataSize), static_cast<void*>(pAppData),
               static_cast<void*>(pAppDataSize));
        return kBadParameter;
    }
    // The null last argument asks for the split alone, without a document built by the probe.
    return divideContainer(pData, size, pXMLdata, pXMLdataSize, pAppData, pAppDataSize, nullptr);
}

unsigned int zorvik::divideContainer(const unsigned char* pData, unsigned long size,
                                     char** pXMLdata, unsigned long* pXMLdataSize,
                                     unsigned char** pAppData, unsigned long* pAppDataSize,
                                     adapter::ProbedDocument* probedDocument) {
    bool rootClosed = false;
    unsigned long line = 0;
    unsigned long column = 0;
    const unsigned int probed =
        adapter::probeDocumentEnd(pData, size, &rootClosed, &line, &column, probedDocument);
    if (probed != kOk) return failSplit(probed, pXMLdata, pAppData, pAppDataSize);

    // The split is made at the marker; the probe only vouches that the XML is complete.
    unsigned long xmlSize = size;
    unsigned char* appData = nullptr;
    if (rootClosed) {
        if (line == 0 && column == 0) {
            ZV_LOG('e', 0, "No XMLdata.");
            return failSplit(kFailed, pXMLdata, pAppData, pAppDataSize);
        }
        xmlSize = findApplicationData(pData, size);
        if (xmlSize == 0) {
            ZV_LOG('e', 0, "findApplicationData() failed.");
            return failSplit(kFailed, pXMLdata, pAppData, pAppDataSize);
        }
        if (!copyApplicationData(pData + xmlSize, size - xmlSize, &appData))
            return failSplit(kFailed, pXMLdata, pAppData, pAppDataSize);
    }
    // Where the document built along the probe is the load, its text is not needed.
    char* xml = nullptr;
    if (probedDocument == nullptr || !probedDocument->fitsXmlPart(pData, xmlSize)) {
        xml = copyAsText(pData, xmlSize);
        if (xml == nullptr) {
            std::free(appData);
            return failSplit(kFailed, pXMLdata, pAppData, pAppDataSize);
        }
    }
    *pXMLdata = xml;
    *pXMLdataSize = xmlSize;
    *pAppData = appData;
    *pAppDataSize = appData != nullptr ? size - xmlSize : 0;
    return kOk;
}
