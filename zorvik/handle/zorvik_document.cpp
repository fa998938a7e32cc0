// The document functions of the handle API: thin checks around CZorvik_DomDoc.
#include <cstdlib>
#include <new>

#include "common_api.h"
#include "libZorvik/probed_document.h"
#include "zorvik/handle/container.h"
#include "zorvik/zorvik.hpp"

namespace {

// Unchecked cast: the pointer must come from one of the Create functions below. Null stays null.
CZorvik_DomDoc* docOf(void* document) { return static_cast<CZorvik_DomDoc*>(document); }

// A new, initialised wrapper, or null after the failure is logged.
CZorvik_DomDoc* newWrapper() {
    CZorvik_DomDoc* doc = new (std::nothrow) CZorvik_DomDoc();
    if (doc == nullptr) {
        ZV_LOG('e', 0, "new CZorvik_DomDoc() failed.");
        return nullptr;
    }
    // A wrapper is handed out only after this second step succeeds, so the callers have a single
    // null test for both kinds of failure.
    if (!doc->InitializeWrapper()) {
        ZV_LOG('e', 0, "InitializeWrapper() failed.");
        delete doc;
        return nullptr;
    }
    return doc;
}

// The XML text as a NUL-terminated copy and, for a container, its application
// data and the document the probe built of the XML text, if it could (then
// without the copy).
struct SplitInput {
    // Both buffers are released with std::free, so whatever fills them must use the malloc family.
    // For plain text only xml is set and the other fields keep their initial values.
    char* xml = nullptr;
    unsigned long xmlSize = 0;
    unsigned char* appData = nullptr;
    unsigned long appDataSize = 0;
    zorvik::adapter::ProbedDocument probed;

    SplitInput() = default;
    // A copy would hold the same buffers and free them a second time, so the struct is passed by
    // reference.
    SplitInput(const SplitInput&) = delete;
    SplitInput& operator=(const SplitInput&) = delete;
    // Freeing null does nothing, so this also suits input that was split in part or not at all.
    ~SplitInput() {
        std::free(xml);
        std::free(appData);
    }
};

unsigned int splitInput(const unsigned char* bytes, unsigned long size, int kind, SplitInput& in) {
    if (kind != ZORVIK_KIND_CONTAINER) {
        in.xml = zorvik::copyAsText(bytes, size);
        return in.xml != nullptr ? zorvik::kOk : zorvik::kFailed;
    }
    const unsigned int code = zorvik::divideContainer(bytes, size, &in.xml, &in.xmlSize,
                                                      &in.appData, &in.appDataSize, &in.probed);
    if (code != zorvik::kOk) ZV_LOG('e', 0, "DivideXMLandAppData() failed.");
    return code;
}

// Loads the text and keeps the application data; false after the failure is logged.
// The document built by the probe is the one LoadXMLData would make of the text.
bool loadInto(CZorvik_DomDoc& doc, SplitInput& in) {
    if (!in.probed.storeInto(doc) && (in.xml == nullptr || !doc.LoadXMLData(in.xml))) {
        ZV_LOG('e', 0, "LoadXMLData() failed.");
        return false;
    }
    if (in.appDataSize != 0 && !doc.SetAppDataDoc(in.appData, in.appDataSize)) {
        ZV_LOG('e', 0, "SetAppDataDoc() failed.");
        return false;
    }
    return true;
}

bool badGetterArguments(const void* document, unsigned int* pErrCode) {
    if (document != nullptr && pErrCode != nullptr) return false;
    ZV_LOG('e', 0, "Bad parameter. document[0x%p] pErrCode[0x%p]", document,
           static_cast<void*>(pErrCode));
    if (pErrCode != nullptr) *pErrCode = zorvik::kBadParameter;
    return true;
}

}  // namespace

void* CreateDocByBin(const unsigned char* pXMLbyteData, unsigned long size, int kind,
                     unsigned int* pErrCode) {
    if (pXMLbyteData == nullptr || pErrCode == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. pXMLbyteData[0x%p] pErrCode[0x%p]",
               static_cast<const void*>(pXMLbyteData), static_cast<void*>(pErrCode));
        if (pErrCode != nullptr) *pErrCode = zorvik::kBadParameter;
        return nullptr;
    }
    // Frees its buffers at each return, on success too, so the finished document must not go on
    // using them.
    SplitInput in;
    *pErrCode = splitInput(pXMLbyteData, size, kind, in);
    // Splitting comes before the wrapper is made, so there is nothing to delete here. The code of
    // the split is kept; later failures all become kFailed.
    if (*pErrCode != zorvik::kOk) return nullptr;

    CZorvik_DomDoc* doc = newWrapper();
    // newWrapper may have returned null, having logged it; the test on the left then skips the
    // load and the null leads to kFailed below.
    if (doc != nullptr && !loadInto(*doc, in)) {
        delete doc;
        doc = nullptr;
    }
    *pErrCode = doc != nullptr ? zorvik::kOk : zorvik::kFailed;
    return doc;
}

void* CreateDocByFile(const char* pFilePath, unsigned int* pErrCode) {
    if (pFilePath == nullptr || pErrCode == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. pFilePath[0x%p] pErrCode[0x%p]",
               static_cast<const void*>(pFilePath), static_cast<void*>(pErrCode));
        if (pErrCode != nullptr) *pErrCode = zorvik::kBadParameter;
        return nullptr;
    }
    CZorvik_DomDoc* doc = newWrapper();
    if (doc != nullptr && !doc->LoadDoc(pFilePath)) {  // LoadDoc logs its own failure
        delete doc;
        doc = nullptr;
    }
    *pErrCode = doc != nullptr ? zorvik::kOk : zorvik::kFailed;
    return doc;
}

void* CreateNewDoc(const char* pszRootName, const char* version, const char* encoding,
                   unsigned int* pErrCode) {
    // version and encoding are not checked, so null in either is passed on to CreateNewDocWrapper.
    if (pszRootName == nullptr || pErrCode == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. pszRootName[0x%p] pErrCode[0x%p]",
               static_cast<const void*>(pszRootName), static_cast<void*>(pErrCode));
        if (pErrCode != nullptr) *pErrCode = zorvik::kBadParameter;
        return nullptr;
    }
    CZorvik_DomDoc* doc = newWrapper();
    // This member returns a code, not a bool as LoadDoc does, so it has to be compared with kOk.
    if (doc != nullptr && doc->CreateNewDocWrapper(pszRootName, version, encoding) != zorvik::kOk) {
        ZV_LOG('e', 0, "CreateNewDocWrapper() failed.");
        delete doc;
        doc = nullptr;
    }
    *pErrCode = doc != nullptr ? zorvik::kOk : zorvik::kFailed;
    return doc;
}

// Null is allowed, since deleting a null pointer has no effect.
void DeleteDoc(void* document) { delete docOf(document); }

unsigned long GetXMLandAppDataBin(void* document, unsigned char* buffer, unsigned long bufSize,
                                  unsigned int* pErrCode) {
    if (badGetterArguments(document, pErrCode)) return 0;
    return docOf(document)->GetXMLandAppDataBinDoc(buffer, bufSize, pErrCode);
}

unsigned long GetXMLTextData(const void* document, char* buffer, unsigned long bufSize,
                             unsigned int* pErrCode) {
    if (badGetterArguments(document, pErrCode)) return 0;
    // Serializing leaves the document as it is; the wrapper's interface is not const.
    CZorvik_DomDoc* doc = docOf(const_cast<void*>(document));
    unsigned long length = 0;
    // The member reports success as a bool and the length through a pointer. When it fails the
    // result is 0, whatever was put in length, and *pErrCode stays as the member left it.
    if (!doc->GetXMLTextDataDoc(buffer, &length, bufSize, pErrCode)) {
        ZV_LOG('e', 0, "GetXMLTextDataDoc() failed.");
        return 0;
    }
    return length;
}

unsigned long GetAppData(void* document, unsigned char* buffer, unsigned long bufSize,
                         unsigned int* pErrCode) {
    if (badGetterArguments(document, pErrCode)) return 0;
    return docOf(document)->GetAppDataDoc(buffer, bufSize, pErrCode);
}

unsigned int Save(void* document, const char* pFilePath) {
    if (document == nullptr || pFilePath == nullptr) {
        ZV_LOG('e', 0, "Bad parameter. document[0x%p] pFilePath[0x%p]", document,
               static_cast<const void*>(pFilePath));
        return zorvik::kBadParameter;
    }
    if (!docOf(document)->SaveDoc(pFilePath)) {
        ZV_LOG('e', 0, "SaveDoc() failed. pFilePath[%s]", pFilePath);
        // The member gives only true or false, so every failure to save becomes kFailed; the path
        // is in the log line.
        return zorvik::kFailed;
    }
    return zorvik::kOk;
}

unsigned int SetAppData(void* document, const unsigned char* pAppData, unsigned long size) {
    // Null data is allowed when size is 0: (nullptr, 0) reaches SetAppDataDoc, while (nullptr, 8)
    // is refused.
    if (document == nullptr || (size != 0 && pAppData == nullptr)) {
        ZV_LOG('e', 0, "Bad parameter. document[0x%p] pAppData[0x%p]", document,
               static_cast<const void*>(pAppData));
        return zorvik::kBadParameter;
    }
    return docOf(document)->SetAppDataDoc(pAppData, size) ? zorvik::kOk : zorvik::kFailed;
}

bool SetDocumentProperty(void* document, const char* pszPropertyName,
                         const char* pszPropertyValue) {
    // A null document gives false without a log line, the same answer as a refusal by SetProperty.
    // The name and value are passed on unchecked.
    if (document == nullptr) return false;
    return docOf(document)->SetProperty(pszPropertyName, pszPropertyValue);
}
