#include "documents.h"

#include "zorvik/zorvik.hpp"

namespace {

// The library takes no null pointer, even for no bytes.
const unsigned char kNoBytes[1] = {0};

const unsigned char* bytesOf(const Bytes& bytes) { return bytes.empty() ? kNoBytes : bytes.data(); }

// The library takes file paths as UTF-8 text only.
bool isUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xe  ? 3
                              : (lead >> 3) == 0x1e ? 4
                                                    : 0;
        if (length == 0 || i + length > text.size()) return false;
        unsigned long code = length == 1 ? lead : lead & (0x7fu >> length);
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            code = code << 6 | (next & 0x3f);
        }
        // No overlong forms, surrogates or code points beyond U+10FFFF.
        static const unsigned long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
            return false;
        i += length;
    }
    return true;
}

}  // namespace

DocumentPtr loadDocument(Tool& tool, const std::string& name, InputForm form) {
    if (form == InputForm::kXmlText) return loadXmlFile(tool, name);
    Bytes bytes;
    std::string error;
    if (!readInput(name, bytes, error)) {
        tool.fail(inputName(name), error);
        return nullptr;
    }
    return loadBytes(tool, name, bytes, form);
}

DocumentPtr loadXmlFile(Tool& tool, const std::string& name) {
    // Standard input, and a file whose name is no UTF-8, go through a private
    // copy: the file loader reads the declared encoding (ISO-8859-1, UTF-16,
    // ...) as it reads any file.
    std::string path = name;
    TemporaryFile copy;
    if (name == "-" || !isUtf8(name)) {
        Bytes bytes;
        std::string error;
        if (!readInput(name, bytes, error) || !copy.create(bytes, error)) {
            tool.fail(inputName(name), error);
            return nullptr;
        }
        path = copy.path();
    } else {
        std::string error;
        if (!checkReadable(name, error)) {
            tool.fail(name, error);
            return nullptr;
        }
    }
    tool.log.take();
    unsigned int code = 0;
    DocumentPtr document(CreateDocByFile(path.c_str(), &code));
    if (!document) tool.failLoad(inputName(name), "cannot load as XML text", code);
    return document;
}

DocumentPtr loadBytes(Tool& tool, const std::string& name, const Bytes& bytes, InputForm form) {
    tool.log.take();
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
        tool.failLoad(inputName(name), what, code);
    }
    return document;
}

bool containerBytes(Tool& tool, const std::string& name, void* document, Bytes& out) {
    tool.log.takeFailures();
    unsigned int code = 0;
    const unsigned long size = GetXMLandAppDataBin(document, nullptr, 0, &code);
    if (code == 0) {
        out.resize(size);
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
    if (size == 0) out.clear();
    return true;
}

int writeContainer(Tool& tool, const std::string& input, const std::string& output,
                   void* document) {
    Bytes bytes;
    if (!containerBytes(tool, inputName(input), document, bytes)) return kFailure;
    const std::string target = output.empty() ? input : output;
    std::string error;
    if (!writeOutput(target, bytes.data(), bytes.size(), error))
        return tool.fail(outputName(target), error);
    return kSuccess;
}
