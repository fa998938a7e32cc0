/*
 * Decides whether a node can be worked on and whether text, names and declaration values may enter
 * the tree. The text and name checks share one scan: it returns the input's length when nothing is
 * wrong, and otherwise sets a code point that is put into words for the log. Only hasNodeFor
 * writes an error code, and the two questions about tree position log nothing. No state is kept
 * between calls.
 */
#include "libZorvik/node_checks.h"

#include <cstring>

#include "common_api.h"
#include "plinth/xml_chars.h"

namespace zorvik {
namespace adapter {

bool hasNodeFor(unsigned int* pErrCode, const engine::Node* node) {
    if (pErrCode == nullptr) {
        ZV_LOG('e', 0, "pErrCode is NULL.");
        return false;
    }
    // The code pointer has to be tested before this branch, which writes through it.
    if (node == nullptr) {
        ZV_LOG('e', 0, "m_pXMLNode is NULL.");
        *pErrCode = zorvik::kFailed;
        return false;
    }
    return true;
}

bool isDocumentNode(const engine::Node* node) {
    return node != nullptr && node->kind() == engine::Kind::Document;
}

bool isSelfOrAncestorOf(const engine::Node* node, const engine::Node* parent) {
    // The climb starts at `parent` itself, so a node counts as its own holder; a null `parent`
    // gives false at once.
    for (const engine::Node* up = parent; up != nullptr; up = up->parent()) {
        if (up == node) return true;
    }
    return false;
}

bool isCarriedText(const std::string& text) {
    unsigned long codePoint = 0;
    if (plinth::detail::findCharXmlCannotCarry(text.data(), text.size(), &codePoint) == text.size())
        return true;
    char reason[80];
    plinth::detail::describeCharXmlCannotCarry(codePoint, reason, sizeof reason);
    ZV_LOG('e', 0, "%s", reason);
    return false;
}

bool isCarriedName(const std::string& name) {
    // A NUL inside would end the name early for the check and the record alike.
    if (std::memchr(name.data(), '\0', name.size()) == nullptr &&
        plinth::detail::isXmlQualifiedName(name.c_str()))
        return true;
    unsigned long codePoint = 0;
    // This scan chooses only the wording, since the name is refused either way: "p:" holds no
    // forbidden character and is logged whole.
    if (plinth::detail::findCharXmlCannotCarry(name.data(), name.size(), &codePoint) !=
        name.size()) {
        char reason[80];
        plinth::detail::describeCharXmlCannotCarry(codePoint, reason, sizeof reason);
        ZV_LOG('e', 0, "name is not an XML name: %s", reason);
    } else {
        ZV_LOG('e', 0, "name[%s] is not an XML name.", name.c_str());
    }
    return false;
}

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool isDeclaredVersion(const std::string& version) {
    // A size above 2 demands a digit after the point: "1." fails, "1.0" and "1.10" pass, "1.0a"
    // stops at the letter.
    bool digits = version.size() > 2 && version.compare(0, 2, "1.") == 0;
    for (size_t i = 2; digits && i < version.size(); ++i) digits = isAsciiDigit(version[i]);
    if (!digits) ZV_LOG('e', 0, "version[%s] is not an XML version.", version.c_str());
    return digits;
}

bool isDeclaredEncodingName(const std::string& encoding) {
    bool name = !encoding.empty() && isAsciiLetter(encoding[0]);
    for (size_t i = 1; name && i < encoding.size(); ++i) {
        const char c = encoding[i];
        name = isAsciiLetter(c) || isAsciiDigit(c) || c == '.' || c == '_' || c == '-';
    }
    if (!name) ZV_LOG('e', 0, "encoding[%s] is not an encoding name.", encoding.c_str());
    return name;
}

}  // namespace adapter
}  // namespace zorvik
