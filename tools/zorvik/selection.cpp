/*
 * Runs XPath selections and turns the selected nodes into text, reporting library failures through
 * Tool. Each reading function first takes the failures already logged, so that an error line gives
 * only the reasons of its own calls. Texts of unknown length are read in two calls, one for the
 * length and one to fill the string. Elements are written as XML by way of a temporary document.
 */
#include "selection.h"

#include "zorvik/zorvik.hpp"

namespace {

// The library's text getters share one shape and the two-call protocol.
using TextGetter = unsigned long (*)(const void*, char*, unsigned long, unsigned int*);

// The length leaves out the terminator: for the value "abc" the first call gives 3, out gets three
// characters, and the second call is offered 4 bytes, the last being the string's own terminator.
// When the second call fails, out may already have been resized, so callers must go by the return
// value.
bool readText(Tool& tool, const std::string& name, const void* node, TextGetter getter,
              const char* what, std::string& out) {
    tool.log.takeFailures();
    unsigned int code = 0;
    const unsigned long length = getter(node, nullptr, 0, &code);
    if (code == 0) {
        out.assign(length, '\0');
        getter(node, &out[0], length + 1, &code);
    }
    if (code != 0) {
        tool.failWithCode(name, std::string("cannot read ") + what, code);
        return false;
    }
    return true;
}

}  // namespace

// The first SelectNodes call gets no array and only counts; the second fills an array of that
// size. nodes is empty on return unless the result is kNodes.
Selected selectNodes(Tool& tool, const std::string& name, void* document, const std::string& xpath,
                     NodeList& nodes) {
    nodes.clear();
    tool.log.takeFailures();
    unsigned long count = 0;
    unsigned int code = SelectNodes(document, xpath.c_str(), nullptr, 0, &count);
    if (code == ZORVIK_NO_MATCH) return Selected::kNothing;
    if (code == 0) {
        std::vector<void*> handles(count, nullptr);
        // This call writes count again, which is why the loop is bounded by the size of handles as
        // well. Taking the handles into nodes before code is looked at means that nodes.clear()
        // releases them on failure.
        code = SelectNodes(document, xpath.c_str(), handles.data(), count, &count);
        // Handles stored before a failure are the caller's too.
        for (unsigned long i = 0; i < count && i < handles.size(); ++i)
            nodes.emplace_back(handles[i]);
    }
    if (code != 0) {
        nodes.clear();
        tool.failWithCode(name, "cannot evaluate the XPath expression \"" + xpath + "\"", code);
        return Selected::kFailed;
    }
    return Selected::kNodes;
}

int failNothingSelected(Tool& tool, const std::string& name, const std::string& xpath) {
    tool.log.takeFailures();
    return tool.fail(name, "\"" + xpath + "\" selects no element or attribute");
}

bool elementXml(Tool& tool, const std::string& name, void* element, std::string& out) {
    // A copy of the element as the root of a document of its own, written
    // by the library's own writer; the source document stays as it is.
    tool.log.takeFailures();
    unsigned int code = 0;
    // Every step runs only if the one before it gave a handle, so the single test of placed covers
    // the whole chain. scratch is declared first and is therefore destroyed last, after the node
    // handles that point into it.
    DocumentPtr scratch(CreateNewDoc("cmd", nullptr, nullptr, &code));
    NodePtr root(scratch ? GetDocumentElement(scratch.get(), &code) : nullptr);
    // InsertBefore needs an existing child to insert in front of, and the new root has none. Once
    // the copy is in the scratch document, ReplaceChild puts it in the place of the cmd root, and
    // the placeholder goes with that root.
    NodePtr placeholder(root ? CreateElement(root.get(), "placeholder", nullptr, &code) : nullptr);
    NodePtr copy(placeholder ? InsertBefore(root.get(), element, placeholder.get(), &code)
                             : nullptr);
    NodePtr documentNode(copy ? GetParentNode(root.get(), &code) : nullptr);
    NodePtr placed(documentNode ? ReplaceChild(documentNode.get(), copy.get(), root.get(), &code)
                                : nullptr);
    if (!placed) {
        // A step can give no handle and yet leave code at 0; 1 keeps the line from reading "error
        // 0 (success)".
        tool.failWithCode(name, "cannot write the element", code == 0 ? 1 : code);
        return false;
    }
    std::string text;
    const unsigned long length = GetXMLTextData(scratch.get(), nullptr, 0, &code);
    if (code == 0) {
        text.assign(length, '\0');
        GetXMLTextData(scratch.get(), &text[0], length + 1, &code);
    }
    if (code != 0) {
        tool.failWithCode(name, "cannot write the element", code);
        return false;
    }
    // Without the XML declaration of the scratch document.
    const size_t declarationEnd = text.rfind("<?xml", 0) == 0 ? text.find("?>") : std::string::npos;
    // The 2 skips the "?>" itself. From a declaration, a newline and <copies>3</copies>, the first
    // cut leaves the newline and the element, and the next line drops that newline.
    out = declarationEnd == std::string::npos ? text : text.substr(declarationEnd + 2);
    if (!out.empty() && out[0] == '\n') out.erase(0, 1);
    return true;
}

bool elementText(Tool& tool, const std::string& name, void* element, std::string& out) {
    return readText(tool, name, element, &GetElementText, "the element's text", out);
}

bool attributeName(Tool& tool, const std::string& name, void* attribute, std::string& out) {
    return readText(tool, name, attribute, &GetAttributeName, "the attribute's name", out);
}

bool attributeValue(Tool& tool, const std::string& name, void* attribute, std::string& out) {
    return readText(tool, name, attribute, &GetAttributeValue, "the attribute's value", out);
}

bool isRootElement(void* element) {
    unsigned int code = 0;
    NodePtr parent(GetParentNode(element, &code));
    if (!parent) return false;
    // Only the document node has an empty name.
    const unsigned long length = GetElementName(parent.get(), nullptr, 0, &code);
    // The code is checked too, because a failed call could also leave a length of 0. Failures here
    // print nothing and answer false.
    return code == 0 && length == 0;
}
