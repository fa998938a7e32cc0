/*
 * Moves documents between bytes and the library's handles, and turns failures into the tool's
 * error lines. Input goes from loadDocument() through loadBytes() to a handle that frees itself;
 * output goes from a handle through containerBytes() to writeContainer(). The functions that copy
 * data out call the library twice, first without a buffer to learn the size and then to fill one.
 * The log is drained before the library is called, so that older records are not taken for the
 * reason of a new failure.
 */
#include "documents.h"

#include <cstring>

#include "zorvik/zorvik.hpp"

namespace {

// The library takes no null pointer, even for no bytes.
const unsigned char kNoBytes[1] = {0};

const unsigned char* bytesOf(const Bytes& bytes) { return bytes.empty() ? kNoBytes : bytes.data(); }

}  // namespace

DocumentPtr loadDocument(Tool& tool, const std::string& name, InputForm form) {
    Bytes bytes;
    std::string error;
    if (!readInput(name, bytes, error)) {
        tool.fail(inputName(name), error);
        return nullptr;
    }
    // The plain name is passed on, because loadBytes() applies inputName() itself when it reports
    // an error.
    return loadBytes(tool, name, bytes, form);
}

DocumentPtr loadBytes(Tool& tool, const std::string& name, const Bytes& bytes, InputForm form) {
    if (form == InputForm::kXmlText) {
        // The library reads XML text up to its first NUL: what follows would be lost.
        const void* nul = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
        if (nul != nullptr) {
            const size_t at =
                static_cast<size_t>(static_cast<const unsigned char*>(nul) - bytes.data());
            tool.fail(inputName(name), "not XML text: a NUL byte at offset " + std::to_string(at));
            return nullptr;
        }
    }
    // Drops records of earlier calls, so that what is in the log afterwards belongs to this load.
    tool.log.takeFailures();
    unsigned int code = 0;
    DocumentPtr document(CreateDocByBin(
        bytesOf(bytes), bytes.size(),
        form == InputForm::kContainer ? ZORVIK_KIND_CONTAINER : ZORVIK_KIND_XML_TEXT, &code));
    if (!document) {
        std::string what = form == InputForm::kContainer ? "cannot load as a container"
                                                         : "cannot load as XML text";
        // The commonest cause, which the library's records do not name.
        if (form == InputForm::kContainer && code == ZORVIK_FAILED &&
            findApplicationData(bytesOf(bytes), bytes.size()) == 0)
            what = "not a container: no \"</cmd>\" in it (the root must be cmd, and not <cmd/>)";
        tool.failWithCode(inputName(name), what, code);
    }
    return document;
}

bool containerBytes(Tool& tool, const std::string& name, void* document, Bytes& out) {
    tool.log.takeFailures();
    unsigned int code = 0;
    const unsigned long size = GetXMLandAppDataBin(document, nullptr, 0, &code);
    if (code == 0) {
        out.resize(size);
        // The size from the first call is the buffer's capacity here, so the document must not
        // change between the two calls.
        GetXMLandAppDataBin(document, out.empty() ? nullptr : out.data(), size, &code);
    }
    if (code != 0) {
        tool.failWithCode(name, "cannot serialize the document", code);
        return false;
    }
    return true;
}

bool xmlText(Tool& tool, const std::string& name, void* document, std::string& out) {
    tool.log.takeFailures();
    unsigned int code = 0;
    const unsigned long length = GetXMLTextData(document, nullptr, 0, &code);
    if (code == 0) {
        out.assign(length, '\0');
        // The length leaves out the closing NUL, but the capacity passed must count it. It lands
        // on the terminator std::string keeps behind its last character, so out.size() stays equal
        // to length.
        GetXMLTextData(document, &out[0], length + 1, &code);
    }
    if (code != 0) {
        tool.failWithCode(name, "cannot serialize the document", code);
        return false;
    }
    return true;
}

bool applicationData(Tool& tool, const std::string& name, void* document, Bytes& out) {
    tool.log.takeFailures();
    unsigned int code = 0;
    const unsigned long size = GetAppData(document, nullptr, 0, &code);
    if (code == 0 && size > 0) {
        out.resize(size);
        GetAppData(document, out.data(), size, &code);
    }
    if (code != 0) {
        tool.failWithCode(name, "cannot read the application data", code);
        return false;
    }
    // With no data the second call is skipped, so whatever the caller had in out is removed here.
    if (size == 0) out.clear();
    return true;
}

int writeContainer(Tool& tool, const std::string& input, const std::string& output,
                   void* document) {
    Bytes bytes;
    // The container is complete in memory before the target is opened for writing; when
    // serializing fails, an input that was to be overwritten is still intact.
    if (!containerBytes(tool, inputName(input), document, bytes)) return kFailure;
    const std::string target = output.empty() ? input : output;
    std::string error;
    if (!writeOutput(target, bytes.data(), bytes.size(), error))
        return tool.fail(outputName(target), error);
    return kSuccess;
}
