#include "zorvik/zorvik_domDoc.hpp"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common_api.h"
#include "engine/node.h"
#include "engine/xml_parser.h"
#include "engine/xml_writer.h"
#include "libZorvik/node_checks.h"
#include "libZorvik/zorvik_Util.h"
#include "plinth/os_depend.h"
#include "libZorvik/selection_namespaces.h"
#include "libZorvik/xpath_selection.h"

using zorvik::engine::Document;
using zorvik::engine::Element;
using zorvik::engine::Node;
using zorvik::engine::Ref;
using zorvik::engine::TextMeasure;

namespace {

// The engine's option sets, as the platform numbers them.
constexpr unsigned long kLoadOptions =
    zorvik::engine::kPreserveCDATA | zorvik::engine::kValidate;  // 0x1002000
constexpr unsigned long kSerializeOptions =
    zorvik::engine::kPrettyPrint | zorvik::engine::kIncludeContentTypeDeclaration;  // 0x60000
static_assert(kLoadOptions == 0x1002000 && kSerializeOptions == 0x60000, "platform option values");

// Serialized documents declare version and encoding only, and a "cmd" below
// the root never ends like the root, which ends a container.
const zorvik::engine::WriterOptions kWriterOptions = {
    zorvik::engine::StandaloneDeclaration::Omitted, true};

// The document's bytes and their measure, made afresh; false when the
// engine cannot serialize it, or (`tooLong`) when they outgrew `giveUpPast`.
bool serialize(const Document& document, std::string& text, TextMeasure& measure,
               size_t giveUpPast = 0, bool* tooLong = nullptr) {
    zorvik::engine::WriterOptions writerOptions = kWriterOptions;
    writerOptions.giveUpPast = giveUpPast;
    zorvik::engine::WriteFailure failure = zorvik::engine::WriteFailure::None;
    if (zorvik::engine::XMLDataWithOptions(document, kSerializeOptions, writerOptions, text,
                                           &failure, &measure))
        return true;
    if (tooLong != nullptr) *tooLong = failure == zorvik::engine::WriteFailure::TooLong;
    if (failure == zorvik::engine::WriteFailure::Unencodable)
        ZV_LOG('e', 0,
               "The text cannot be written in its declared encoding[%s]: a name, comment, "
               "processing instruction or the DTD holds characters it cannot carry in 7-bit "
               "bytes, or it does not write ASCII as ASCII.",
               document.characterEncoding().c_str());
    return false;
}

// The bytes a size query kept for the fill that follows it, while the
// document is unchanged since; otherwise made afresh.
bool serializedBytes(const Document& document, std::string& text, TextMeasure& measure) {
    return document.takeBytes(text, measure) || serialize(document, text, measure);
}

// The container text as a size query left it for the fill, or afresh: its
// bytes (`holdsBytes` true), or only its measure when it is to be written
// straight into the caller's buffer. False when it cannot be written.
bool containerText(const Document& document, std::string& text, TextMeasure& measure,
                   bool& holdsBytes) {
    holdsBytes = false;
    if (document.takeMeasure(measure)) return true;
    if (document.takeBytes(text, measure)) {
        holdsBytes = true;
        return true;
    }
    if (document.serializedSizeHint() >= zorvik::engine::kWriteStraightFrom &&
        zorvik::engine::measureXMLData(document, kSerializeOptions, kWriterOptions, measure))
        return true;
    holdsBytes = true;
    // Never written yet, a document can write many times the length it was
    // read from (indentation of a deep tree): past the size written straight,
    // the string is given up for a measure.
    bool tooLong = false;
    const size_t giveUpPast =
        document.serializedSizeKnown() ? 0 : zorvik::engine::kWriteStraightFrom;
    if (serialize(document, text, measure, giveUpPast, &tooLong)) return true;
    if (!tooLong) return false;
    if (zorvik::engine::measureXMLData(document, kSerializeOptions, kWriterOptions, measure)) {
        holdsBytes = false;
        return true;
    }
    return serialize(document, text, measure);  // its bytes are known only once made
}

constexpr char kNotCmdRoot[] =
    "The root element is not cmd: the container would not end where it does.";
constexpr char kNodesAfterRoot[] =
    "Nodes after the root element would read back as application data.";
constexpr char kMarkerInside[] =
    "A comment, processing instruction or the DTD holds \"</cmd>\": the container would end "
    "there.";

// A container is cut behind the first "</cmd>": it reads back as written
// only when that is the root's end tag and nothing follows it. With a root
// "cmd", whose end tag is one "</cmd>", the first one ends the text only
// when no other stands inside. Null when the text can travel so, else why not.
const char* containerFault(const TextMeasure& measure, const Document& document) {
    const Element* root = document.rootElement();
    if (root == nullptr || root->qualifiedName() != "cmd") return kNotCmdRoot;
    if (!measure.endsWithEndMarker) return kNodesAfterRoot;
    if (measure.endMarkerInside) return kMarkerInside;
    return nullptr;
}

// Loads and creations happen once on a fresh wrapper; one called again
// gives up the earlier document rather than leak it.
void store(Ref<Document> document, Document*& slot) {
    document->setStandalone(false);
    if (slot != nullptr) slot->release();
    slot = document.leak();
}

// The end of both loads: only a document without an error is kept.
bool storeLoaded(zorvik::engine::ParseResult result, Document*& slot) {
    if (result.error == zorvik::engine::kEntityLimitExceeded)
        ZV_LOG('e', 0, "Entity expansion past the limit.");
    if (result.error == zorvik::engine::kUnreadEntity)
        ZV_LOG('e', 0, "An entity declared in a DTD that is never read is referenced.");
    if (!result.document) {
        ZV_LOG('e', 0, "[NSXMLDocument initWithData: options: error:] failed.");
        return false;
    }
    if (result.error != 0) {
        ZV_LOG('e', 0, "[NSXMLDocument initWithData: options: error:] failed with code[%ld]",
               result.error);
        return false;
    }
    store(std::move(result.document), slot);
    return true;
}

const void* addressOf(const std::optional<std::string>& converted) {
    return converted ? static_cast<const void*>(&*converted) : nullptr;
}

}  // namespace

CZorvik_DomDoc::CZorvik_DomDoc() : m_pXMLdata(nullptr), m_pAppData(nullptr), m_appDataSize(0) {}

CZorvik_DomDoc::~CZorvik_DomDoc() {
    if (m_pXMLdata != nullptr) m_pXMLdata->release();
    std::free(m_pAppData);
}

bool CZorvik_DomDoc::InitializeWrapper() { return true; }

bool CZorvik_DomDoc::LoadXMLData(const char* pXMLData) {
    if (pXMLData == nullptr) {
        ZV_LOG('e', 0, "pXMLData is NULL.");
        return false;
    }
    const std::optional<Zorvik_Util::Bytes> data = Zorvik_Util::cstrtodata(pXMLData);
    if (!data) {
        ZV_LOG('e', 0, "Convert C String to NSData failed.");
        return false;
    }
    return storeLoaded(zorvik::engine::parseDocument(data->data(), data->size(), kLoadOptions),
                       m_pXMLdata);
}

bool CZorvik_DomDoc::LoadDoc(const char* pszXmlFileName) {
    if (pszXmlFileName == nullptr) {
        ZV_LOG('e', 0, "pszXmlFileName is NULL.");
        return false;
    }
    const std::optional<std::string> path = Zorvik_Util::cstrtostring(pszXmlFileName);
    if (!path) {
        ZV_LOG('e', 0, "Convert C String to NSString failed.");
        return false;
    }
    return storeLoaded(zorvik::engine::parseDocumentFile(path->c_str(), kLoadOptions), m_pXMLdata);
}

// Every property is accepted; only "SelectionNamespaces" means something
// here, and a malformed value of it binds nothing.
bool CZorvik_DomDoc::SetProperty(const char* pszPropertyName, const char* pszPropertyValue) {
    if (pszPropertyName == nullptr ||
        std::strcmp(pszPropertyName, zorvik::adapter::kSelectionNamespaces) != 0)
        return true;
    if (m_pXMLdata == nullptr) {
        ZV_LOG('e', 0, "m_pXMLdata is NULL.");
        return true;
    }
    const std::optional<std::string> value = Zorvik_Util::cstrtostring(pszPropertyValue);
    std::optional<std::vector<zorvik::engine::NamespaceBinding>> bindings;
    if (value) bindings = zorvik::adapter::parseSelectionNamespaces(*value);
    if (!bindings) {
        ZV_LOG('e', 0, "SelectionNamespaces is malformed, no prefix bound. value[%s]",
               pszPropertyValue != nullptr ? pszPropertyValue : "(null)");
        return true;
    }
    m_pXMLdata->setSelectionNamespaces(std::move(*bindings));
    return true;
}

bool CZorvik_DomDoc::SaveDoc(const char* pszXmlFileName) {
    if (pszXmlFileName == nullptr) {
        ZV_LOG('e', 0, "pszXmlFileName is NULL.");
        return false;
    }
    if (m_pXMLdata == nullptr) {
        ZV_LOG('e', 0, "m_pXMLdata is NULL.");
        return false;
    }
    const std::optional<std::string> path = Zorvik_Util::cstrtostring(pszXmlFileName);
    if (!path) {
        ZV_LOG('e', 0, "Convert C String to NSString failed.");
        return false;
    }
    std::string data;
    TextMeasure measure;
    if (!serialize(*m_pXMLdata, data, measure)) {
        ZV_LOG('e', 0, "create XMLData failed.");
        return false;
    }
    int error = 0;
    if (!plinth::os::writeFileAtomically(path->c_str(), data.data(), data.size(), &error)) {
        ZV_LOG('e', 0, "[NSData writeToFile: atomically:] failed.");
        char reason[256];
        plinth::os::copyErrorText(error, reason, sizeof reason);
        ZV_LOG('e', static_cast<unsigned int>(error), "save failed. reason[%s] path[%s]", reason,
               path->c_str());
        return false;
    }
    return true;
}

bool CZorvik_DomDoc::GetXMLTextDataDoc(char* buffer, unsigned long* pDataSize,
                                       unsigned long bufSize, unsigned int* pErrCode) {
    if (pDataSize == nullptr || pErrCode == nullptr) {
        ZV_LOG('e', 0, "bad parameter. pDataSize[%p] pErrCode[%p]",
               static_cast<const void*>(pDataSize), static_cast<const void*>(pErrCode));
        if (pErrCode != nullptr) *pErrCode = zorvik::kFailed;
        return false;
    }
    if (m_pXMLdata == nullptr) {
        ZV_LOG('e', 0, "m_pXMLdata is NULL.");
        *pErrCode = zorvik::kFailed;
        return false;
    }
    std::string data;
    TextMeasure measure;
    if (!serializedBytes(*m_pXMLdata, data, measure)) {
        ZV_LOG('e', 0, "create XMLData failed.");
        *pErrCode = zorvik::kFailed;
        return false;
    }
    unsigned int conversion = 0;
    const unsigned long length =
        Zorvik_Util::datatocstr(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                                reinterpret_cast<unsigned char*>(buffer), bufSize, &conversion);
    // A size query, or a buffer too short: the text is asked for again.
    if (buffer == nullptr || conversion == zorvik::kBufferTooSmall)
        m_pXMLdata->keepBytes(std::move(data), measure);
    if (length == 0) {
        ZV_LOG('e', 0, "Convert NSData to C String failed.");
        *pErrCode =
            conversion == zorvik::kBufferTooSmall ? zorvik::kBufferTooSmall : zorvik::kFailed;
        return false;
    }
    *pDataSize = length;
    *pErrCode = zorvik::kOk;
    return true;
}

unsigned int CZorvik_DomDoc::CreateNewDocWrapper(const char* pRootName, const char* version,
                                                 const char* encoding) {
    if (pRootName == nullptr) {
        ZV_LOG('e', 0, "pRootName is NULL.");
        return zorvik::kFailed;
    }
    const std::optional<std::string> rootEleName = Zorvik_Util::cstrtostring(pRootName);
    const std::optional<std::string> versionStr =
        Zorvik_Util::cstrtostring(version != nullptr ? version : "1.0");
    const std::optional<std::string> encodingName =
        Zorvik_Util::cstrtostring(encoding != nullptr ? encoding : "utf-8");
    if (!rootEleName || !versionStr || !encodingName) {
        ZV_LOG('e', 0, "create instance failed. rootEleName[%p] versionStr[%p] encodingName[%p]",
               addressOf(rootEleName), addressOf(versionStr), addressOf(encodingName));
        return zorvik::kFailed;
    }
    // The declaration is written as given: what XML could not read is refused.
    if (!zorvik::adapter::isDeclaredVersion(*versionStr) ||
        !zorvik::adapter::isDeclaredEncodingName(*encodingName))
        return zorvik::kFailed;
    // An empty name, or one that is no XML name, gets no element.
    Ref<Element> root;
    if (zorvik::adapter::isCarriedName(*rootEleName))
        root = zorvik::engine::elementWithName(*rootEleName);
    if (!root) {
        ZV_LOG('e', 0, "root is NULL.");
        return zorvik::kFailed;
    }
    Ref<Document> document = zorvik::engine::documentWithRootElement(root.get());
    if (!document || !document->setVersion(*versionStr) ||
        !document->setCharacterEncoding(*encodingName)) {
        ZV_LOG('e', 0, "[NSXMLDocument initWithRootElement:] failed.");
        return zorvik::kFailed;
    }
    store(std::move(document), m_pXMLdata);
    return zorvik::kOk;
}

unsigned long CZorvik_DomDoc::GetXMLandAppDataBinDoc(unsigned char* pDocData,
                                                     unsigned long dataBufSize,
                                                     unsigned int* pErrCode) {
    if (pErrCode == nullptr) {
        ZV_LOG('e', 0, "pErrCode is NULL.");
        return 0;
    }
    if (m_pXMLdata == nullptr) {
        ZV_LOG('e', 0, "m_pXMLdata is NULL.");
        *pErrCode = zorvik::kFailed;
        return 0;
    }
    std::string data;
    TextMeasure measure;
    bool holdsBytes = false;
    if (!containerText(*m_pXMLdata, data, measure, holdsBytes)) {
        ZV_LOG('e', 0, "create XMLData failed.");
        *pErrCode = zorvik::kFailed;
        return 0;
    }
    // Never bytes that read back differently: the write fails instead.
    if (const char* fault = containerFault(measure, *m_pXMLdata)) {
        ZV_LOG('e', 0, "%s", fault);
        *pErrCode = zorvik::kFailed;
        return 0;
    }
    // Both live in memory at once, so the sum cannot overflow.
    const unsigned long total = static_cast<unsigned long>(measure.size) + m_appDataSize;
    const bool sizeQuery = pDocData == nullptr;
    if (sizeQuery || total > dataBufSize) {
        if (sizeQuery) {
            ZV_LOG('d', 0, "pDocData is NULL.");
        } else {
            ZV_LOG('e', 0, "dataBufSize is short. dataBufSize[%lu] retSize[%lu]", dataBufSize,
                   total);
        }
        *pErrCode = sizeQuery ? zorvik::kOk : zorvik::kBufferTooSmall;
        // For the fill that follows.
        if (holdsBytes)
            m_pXMLdata->keepBytes(std::move(data), measure);
        else
            m_pXMLdata->keepMeasure(measure);
        return total;
    }
    if (holdsBytes) {
        std::memcpy(pDocData, data.data(), data.size());
    } else if (!zorvik::engine::writeXMLDataInto(*m_pXMLdata, kSerializeOptions, kWriterOptions,
                                                 pDocData, measure.size)) {
        ZV_LOG('e', 0, "create XMLData failed.");
        *pErrCode = zorvik::kFailed;
        return 0;
    }
    if (m_appDataSize > 0) std::memcpy(pDocData + measure.size, m_pAppData, m_appDataSize);
    *pErrCode = zorvik::kOk;
    return total;
}

unsigned long CZorvik_DomDoc::GetAppDataDoc(unsigned char* buffer, unsigned long bufSize,
                                            unsigned int* errCode) {
    if (errCode == nullptr) {
        ZV_LOG('e', 0, "errCode is NULL.");
        return 1;
    }
    if (buffer == nullptr) {
        *errCode = zorvik::kOk;
        return m_appDataSize;
    }
    if (m_appDataSize > bufSize) {
        ZV_LOG('e', 0, "bufSize is short. bufSize[%lu] retSize[%lu]", bufSize, m_appDataSize);
        *errCode = zorvik::kBufferTooSmall;
        return m_appDataSize;
    }
    if (m_appDataSize > 0) std::memcpy(buffer, m_pAppData, m_appDataSize);
    *errCode = zorvik::kOk;
    return m_appDataSize;
}

bool CZorvik_DomDoc::SetAppDataDoc(const unsigned char* pAppData, unsigned long size) {
    unsigned char* copy = nullptr;
    if (pAppData != nullptr && size > 0) {
        // A copy that cannot be made leaves the old data in place. It is made
        // before the old buffer goes, so that data taken from it stays readable.
        copy = static_cast<unsigned char*>(std::malloc(size));
        if (copy == nullptr) return false;
        std::memcpy(copy, pAppData, size);
    }
    std::free(m_pAppData);
    m_pAppData = copy;
    m_appDataSize = copy != nullptr ? size : 0;
    return true;
}

void* CZorvik_DomDoc::GetRootElement() {
    if (m_pXMLdata == nullptr) {
        ZV_LOG('e', 0, "m_pXMLdata is NULL.");
        return nullptr;
    }
    Element* root = m_pXMLdata->rootElement();
    if (root == nullptr) {
        ZV_LOG('e', 0, "[NSXMLDocument rootElement] is failed.");
        return nullptr;
    }
    root->retain();
    return static_cast<Node*>(root);
}

void* CZorvik_DomDoc::GetRootElemetNode() { return GetRootElement(); }

unsigned int CZorvik_DomDoc::SelectNodesByXpath(const char* pXPath, void** pSearchedList) {
    if (pXPath == nullptr || pSearchedList == nullptr) {
        ZV_LOG('e', 0, "bad parameter. pXPath[%p] pSearchedList[%p]",
               static_cast<const void*>(pXPath), static_cast<void*>(pSearchedList));
        return zorvik::kFailed;
    }
    if (m_pXMLdata == nullptr) {
        ZV_LOG('e', 0, "m_pXMLdata is NULL.");
        return zorvik::kFailed;
    }
    return zorvik::adapter::selectNodesByXpath(*m_pXMLdata, zorvik::adapter::XPathContext::Document,
                                               pXPath, pSearchedList);
}
