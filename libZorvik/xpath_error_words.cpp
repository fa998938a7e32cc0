/*
 * Puts an XPath error number into words for a message. describeXPathError looks the number up in a
 * fixed table, and for an undefined prefix it also searches the expression for the prefix to name.
 * That search, firstUnboundPrefix, asks isBound about each candidate, which consults the given
 * bindings and then the declarations in scope at the context node. Nothing is evaluated and no
 * state is kept.
 */
#include "libZorvik/xpath_error_words.h"

#include <string_view>

namespace zorvik {
namespace adapter {
namespace {

// libxml2's numbers: 2 is its out-of-memory error, which a node-set that
// outgrows its limit also raises; the XPath ones run from 1200.
constexpr long kNoMemory = 2;
constexpr long kFirstXPathError = 1200;
constexpr long kUndefinedPrefix = 1219;

// Indexed by the code less 1200, so the order matters and no entry may be left out: 1219 reads
// index 19. The 22 entries cover 1200 to 1221.
constexpr const char* kXPathWords[] = {
    "ok",                  // 1200
    "number encoding",     // 1201
    "unfinished literal",  // 1202
    "start of literal",    // 1203
    "expected $ for variable reference",
    "undefined variable",           // 1205
    "invalid predicate",            // 1206
    "invalid expression",           // 1207
    "missing closing curly brace",  // 1208
    "unregistered function",        // 1209
    "invalid operand",              // 1210
    "invalid type",                 // 1211
    "invalid number of arguments",  // 1212
    "invalid context size",         // 1213
    "invalid context position",     // 1214
    "memory allocation error",      // 1215
    "syntax error",                 // 1216
    "resource error",               // 1217
    "sub resource error",           // 1218
    "undefined namespace prefix",   // 1219
    "encoding error",               // 1220
    "character out of XML range",   // 1221
};

bool isNameChar(unsigned char c, bool first) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80) return true;
    return !first && ((c >= '0' && c <= '9') || c == '-' || c == '.');
}

bool isBound(std::string_view prefix, const engine::Node& context,
             const std::vector<engine::NamespaceBinding>& bindings) {
    for (const engine::NamespaceBinding& binding : bindings) {
        if (binding.prefix == prefix) return true;
    }
    if (prefix == "xml") return true;
    const engine::Node* scope = &context;
    // A document node has no element above it, so the search starts at its root element; without a
    // root no declaration is found.
    if (const engine::Document* document = context.asDocument()) scope = document->rootElement();
    for (; scope != nullptr; scope = scope->parent()) {
        const engine::Element* element = scope->asElement();
        // A context that is not an element, such as a text node, is passed over and its parents
        // are searched.
        if (element == nullptr) continue;
        for (const engine::Node* declaration : element->namespaces()) {
            if (*declaration->name() == prefix) return true;
        }
    }
    return false;
}

// The first "prefix:" outside string literals that is not an axis ("::").
std::string_view firstUnboundPrefix(const std::string& expression, const engine::Node& context,
                                    const std::vector<engine::NamespaceBinding>& bindings) {
    const size_t size = expression.size();
    // With only a bound, a:b='c:d' or e:f gives e: a is bound, the literal is jumped over whole,
    // and "or" has no colon after it.
    for (size_t i = 0; i < size;) {
        const auto c = static_cast<unsigned char>(expression[i]);
        if (c == '"' || c == '\'') {
            const size_t close = expression.find(static_cast<char>(c), i + 1);
            // A literal that is never closed ends the search, as the rest of the text belongs to
            // it.
            if (close == std::string::npos) break;
            i = close + 1;
        } else if (isNameChar(c, true) && (i == 0 || expression[i - 1] != ':')) {
            size_t end = i + 1;
            while (end < size && isNameChar(static_cast<unsigned char>(expression[end]), false))
                ++end;
            // The view points into `expression` and lasts only as long as that string.
            const std::string_view name(expression.data() + i, end - i);
            if (end + 1 < size && expression[end] == ':' && expression[end + 1] != ':' &&
                !isBound(name, context, bindings))
                return name;
            i = end;
        } else {
            ++i;
        }
    }
    return {};
}

}  // namespace

std::string describeXPathError(long code, const engine::Node& context,
                               const std::string& expression,
                               const std::vector<engine::NamespaceBinding>& bindings) noexcept {
    try {
        // Tested before the range, where 2 would come out as "error 2".
        if (code == kNoMemory) return "too many nodes or out of memory";
        const long count = static_cast<long>(sizeof kXPathWords / sizeof kXPathWords[0]);
        // Numbers outside the table, such as 1222, are given as they are and never used as an
        // index.
        if (code < kFirstXPathError || code >= kFirstXPathError + count)
            return "error " + std::to_string(code);
        std::string words = kXPathWords[code - kFirstXPathError];
        if (code == kUndefinedPrefix) {
            const std::string_view prefix = firstUnboundPrefix(expression, context, bindings);
            // When the search finds no prefix the general words stand alone.
            if (!prefix.empty()) words.append(" ").append(prefix);
        }
        return words;
    } catch (...) {
        // Building the strings can throw, and this function is noexcept, so the caller gets an
        // empty text instead.
        return std::string();
    }
}

}  // namespace adapter
}  // namespace zorvik
