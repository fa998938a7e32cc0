#include "namespaces.h"

#include <CLI/CLI.hpp>

#include <set>
#include <utility>

#include "handles.h"
#include "selection.h"
#include "zorvik/zorvik.hpp"

namespace {

bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// A prefix is a name without a colon; xmlns is reserved.
std::string checkBinding(const std::string& binding) {
    const size_t equals = binding.find('=');
    if (equals == std::string::npos) return "\"" + binding + "\" is not PREFIX=URI";
    const std::string prefix = binding.substr(0, equals), uri = binding.substr(equals + 1);
    bool name = !prefix.empty() && isNameStart(prefix[0]);
    for (char c : prefix) name = name && isNameChar(c);
    if (!name || prefix == "xmlns") return "\"" + prefix + "\" is not a namespace prefix";
    if (uri.empty()) return "the prefix " + prefix + " needs a namespace URI";
    if (uri.find('\'') != std::string::npos && uri.find('"') != std::string::npos)
        return "a namespace URI cannot hold both kinds of quote";
    return {};
}

std::string escapedAttributeValue(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The namespace declarations an element carries itself, as (name, URI):
// "xmlns:p", or "xmlns" for the default namespace; with the names of its
// attributes when attributes is not null.
bool declarationsOf(Tool& tool, const std::string& name, void* element,
                    std::vector<std::pair<std::string, std::string>>& out,
                    std::vector<std::string>* attributes = nullptr) {
    out.clear();
    if (attributes != nullptr) attributes->clear();
    NodeList nodes;
    if (!attributeList(tool, name, element, nodes)) return false;
    for (const NodePtr& node : nodes) {
        std::string declared, uri;
        if (!attributeName(tool, name, node.get(), declared)) return false;
        if (NodeIsAttribute(node.get())) {
            if (attributes != nullptr) attributes->push_back(declared);
            continue;
        }
        if (!attributeValue(tool, name, node.get(), uri)) return false;
        // The default namespace's node is named "xmlns:".
        if (declared == "xmlns:") declared = "xmlns";
        if (declared != "xmlns" && declared.rfind("xmlns:", 0) != 0) declared = "xmlns:" + declared;
        out.emplace_back(declared, uri);
    }
    return true;
}

// The prefix of a qualified name ("" for none).
std::string prefixOf(const std::string& qualified) {
    const size_t colon = qualified.find(':');
    return colon == std::string::npos ? std::string() : qualified.substr(0, colon);
}

// The prefix a declaration binds: "p" for "xmlns:p", "" for "xmlns".
std::string declaredPrefix(const std::string& declaration) {
    return declaration == "xmlns" ? std::string() : declaration.substr(6);
}

// The prefixes ("" for the default namespace) that the names of the
// element and its descendants use without declaring them within it.
bool prefixesUsedFromOutside(Tool& tool, const std::string& name, void* element,
                             std::set<std::string>& used) {
    struct Pending {
        NodePtr node;  // null for the element itself, which the caller owns
        std::set<std::string> declared;
    };
    std::vector<Pending> pending;
    pending.push_back({nullptr, {}});
    std::vector<std::pair<std::string, std::string>> declarations;
    while (!pending.empty()) {
        Pending current = std::move(pending.back());
        pending.pop_back();
        void* node = current.node ? current.node.get() : element;
        std::vector<std::string> attributes;
        if (!declarationsOf(tool, name, node, declarations, &attributes)) return false;
        for (const auto& declaration : declarations)
            current.declared.insert(declaredPrefix(declaration.first));
        std::string qualified;
        if (!elementName(tool, name, node, qualified)) return false;
        if (current.declared.count(prefixOf(qualified)) == 0) used.insert(prefixOf(qualified));
        for (const std::string& attribute : attributes) {
            // An attribute without a prefix is in no namespace.
            const std::string prefix = prefixOf(attribute);
            if (!prefix.empty() && prefix != "xml" && current.declared.count(prefix) == 0)
                used.insert(prefix);
        }
        NodeList children;
        if (!childElements(tool, name, node, children)) return false;
        for (NodePtr& child : children) pending.push_back({std::move(child), current.declared});
    }
    return true;
}

}  // namespace

void addNamespaceOption(CLI::App* sub, std::vector<std::string>& bindings) {
    sub->add_option("-N,--namespace", bindings,
                    "bind PREFIX to URI for the expression (repeatable), as in "
                    "-N svg=http://www.w3.org/2000/svg")
        ->type_name("PREFIX=URI")
        // One binding an -N: the words behind it are the command's arguments.
        ->allow_extra_args(false)
        ->check(CLI::Validator([](std::string& value) { return checkBinding(value); }, ""));
}

bool bindNamespaces(Tool& tool, const std::string& name, void* document,
                    const std::vector<std::string>& bindings) {
    if (bindings.empty()) return true;
    std::string value;
    for (const std::string& binding : bindings) {
        const size_t equals = binding.find('=');
        const std::string uri = binding.substr(equals + 1);
        const char quote = uri.find('\'') == std::string::npos ? '\'' : '"';
        if (!value.empty()) value += ' ';
        value += "xmlns:" + binding.substr(0, equals) + "=" + quote + uri + quote;
    }
    tool.log.take();
    if (!SetDocumentProperty(document, "SelectionNamespaces", value.c_str())) {
        tool.failWithCode(name, "cannot bind the namespace prefixes", 1);
        return false;
    }
    return true;
}

bool withNamespacesInScope(Tool& tool, const std::string& name, void* element, std::string& xml) {
    // Behind the element's name in its start tag.
    const size_t nameEnd = xml.find_first_of(" \t\r\n/>", 1);
    if (xml.empty() || xml[0] != '<' || nameEnd == std::string::npos) return true;
    std::set<std::string> used;
    if (!prefixesUsedFromOutside(tool, name, element, used)) return false;
    if (used.empty()) return true;
    const std::string startTag = xml.substr(0, xml.find('>'));
    // Nearest declaration first: an inner one hides an outer one of the same prefix.
    std::set<std::string> seen;
    std::string added;
    std::vector<std::pair<std::string, std::string>> declared;
    unsigned int code = 0;
    NodePtr current;
    for (void* node = element; node != nullptr && !isDocumentNode(node);) {
        if (!declarationsOf(tool, name, node, declared)) return false;
        for (const auto& declaration : declared) {
            if (!seen.insert(declaration.first).second || node == element) continue;
            // Only what the names use; an unset default namespace needs no
            // declaration at the top, and one the written element carries
            // already is not repeated.
            if (declaration.first == "xmlns" && declaration.second.empty()) continue;
            if (used.count(declaredPrefix(declaration.first)) == 0) continue;
            if (startTag.find(" " + declaration.first + "=") != std::string::npos) continue;
            added +=
                " " + declaration.first + "=\"" + escapedAttributeValue(declaration.second) + "\"";
        }
        current.reset(GetParentNode(node, &code));
        node = current.get();
    }
    xml.insert(nameEnd, added);
    return true;
}
