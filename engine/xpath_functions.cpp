// The 27 functions of the XPath 1.0 core library, with libxml2's answers
// at the edges (rounding of halves, NaN in substring, the IDs it knows).
#include <libxml/xmlerror.h>

#include <cmath>
#include <unordered_map>

#include "engine/xpath_eval.h"

namespace zorvik {
namespace engine {
namespace xpath {

namespace {

// This and the next two setters change the type together with its member, so that the two cannot
// disagree.
void setString(Value& out, std::string text) {
    out.type = Type::String;
    out.string = std::move(text);
}

void setNumber(Value& out, double number) {
    out.type = Type::Number;
    out.number = number;
}

void setBoolean(Value& out, bool truth) {
    out.type = Type::Boolean;
    out.boolean = truth;
}

// Characters of UTF-8 text: a byte that does not continue a sequence starts one.
bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// Counts only the bytes that start a character: "é" is two bytes in UTF-8, the second of the form
// 10xxxxxx, and counts once.
size_t characterCount(std::string_view text) {
    size_t count = 0;
    for (char c : text) count += startsCharacter(c) ? 1 : 0;
    return count;
}

// The characters of `text`, each as its bytes.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    size_t start = 0;
    // Runs one past the last index so that the final character is emitted too; empty text never
    // enters the loop. The pieces are views into `text` and must not outlive it.
    for (size_t i = 1; i <= text.size(); ++i) {
        if (i == text.size() || startsCharacter(text[i])) {
            out.push_back(text.substr(start, i - start));
            start = i;
        }
    }
    return out;
}

// Rounds to the nearest integer, halves towards positive infinity: 2.5 gives 3, while -2.5 has the
// floor -3 and a remainder of 0.5 and so gives -2. NaN fails every test and comes back as NaN, and
// infinities come back unchanged.
double roundHalfUp(double value) {
    if (value >= -0.5 && value < 0.5) return value * 0.0;  // keeps the sign of zero
    double rounded = std::floor(value);
    if (value - rounded >= 0.5) rounded += 1.0;
    return rounded;
}

// Takes the characters at positions from `first` up to but not including `end`, counted from 1.
// For "abcdef" with 2.5 and 1.5, `first` is 3, the length 2 and `end` 5, which gives "cd". A start
// of 0 with length 3 gives only positions 1 and 2.
std::string substring(std::string_view text, double start, double length, bool hasLength) {
    const double first = roundHalfUp(start);
    const double end = hasLength ? first + roundHalfUp(length) : INFINITY;
    std::string out;
    size_t position = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes that continue a character keep its position, so a character is copied whole or not
        // at all.
        if (startsCharacter(text[i])) ++position;
        const double p = static_cast<double>(position);
        // If either bound is NaN, as for a start of minus infinity with an infinite length, no
        // position passes and the result is empty.
        if (p >= first && p < end) out += text[i];
    }
    return out;
}

std::string normalizeSpace(std::string_view text) {
    std::string out;
    bool pending = false;
    for (char c : text) {
        if (isBlank(c)) {
            // A run of blanks is only noted, and written as one space before the next other
            // character. Leading blanks leave nothing to note and trailing ones are never written:
            // "  a  b " gives "a b".
            pending = !out.empty();
            continue;
        }
        if (pending) out += ' ';
        pending = false;
        out += c;
    }
    return out;
}

// Works on whole UTF-8 characters, pairing the two lists by index. With "an" to "o", "banana"
// becomes "booo": a turns into o, and n has no partner and is dropped.
std::string translate(std::string_view text, std::string_view from, std::string_view to) {
    const std::vector<std::string_view> sources = characters(from);
    const std::vector<std::string_view> targets = characters(to);
    std::string out;
    for (std::string_view c : characters(text)) {
        // The search takes the first match, so if a character occurs twice in `from`, its first
        // place decides.
        size_t i = 0;
        while (i < sources.size() && sources[i] != c) ++i;
        if (i == sources.size()) {
            out.append(c.data(), c.size());
        } else if (i < targets.size()) {
            out.append(targets[i].data(), targets[i].size());
        }
    }
    return out;
}

// The xml:lang in scope at a node, or null.
std::optional<std::string_view> languageOf(const XNode& node) {
    // A namespace node starts from the element that owns it. For a root without a node `at` is
    // null, and no language is found.
    const Node* at = node.isNamespace() ? node.owner : node.node;
    for (; at != nullptr; at = at->parent()) {
        const Element* element = at->asElement();
        if (element == nullptr) continue;
        for (const Node* attribute : element->attributes()) {
            // The walk goes upwards, so the nearest xml:lang wins over those further out.
            if (*attribute->name() == "xml:lang")
                return static_cast<const LeafNode*>(attribute)->value();
        }
    }
    return std::nullopt;
}

// Changes ASCII letters only, independent of the locale.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// `wanted` must be the whole language or a prefix of it that ends at a hyphen, ignoring ASCII
// case. "en" matches "EN-gb", but not "eng", where the character after the prefix is g. A `wanted`
// longer than the language fails inside the loop.
bool languageMatches(std::string_view language, std::string_view wanted) {
    size_t i = 0;
    for (; i < wanted.size(); ++i) {
        if (i >= language.size() || upper(language[i]) != upper(wanted[i])) return false;
    }
    return i == language.size() || language[i] == '-';
}

// Whether an attribute makes its element known by its value: xml:id, or
// one the document type declares of type ID.
bool isIdAttribute(const Node& attribute, const Document* document) {
    // Names are compared as written, prefix included. In a tree without a document there are no
    // declarations to ask, so only xml:id counts.
    const std::string& name = *attribute.name();
    if (name == "xml:id") return true;
    if (document == nullptr) return false;
    return document->declaresId(*attribute.parent()->name(), name);
}

// The element each ID value stands for: the first in document order.
void collectIds(const Tree& tree, std::unordered_map<std::string, Node*>& ids) {
    // The tree must have a top node, as it is used without a check.
    Node* top = tree.top;
    const Document* document = top->asDocument();
    // Walks the tree in document order with a loop instead of recursion, so deep trees use no
    // extra stack. Since emplace() leaves an existing key alone, the first element with an ID
    // keeps it.
    for (Node* node = top; node != nullptr;) {
        if (const Element* element = node->asElement()) {
            for (const Node* attribute : element->attributes()) {
                if (isIdAttribute(*attribute, document))
                    ids.emplace(static_cast<const LeafNode*>(attribute)->value(), node);
            }
        }
        if (node->childCount() > 0) {
            node = node->childAtIndex(0);
            continue;
        }
        while (node != top && node->nextSibling() == nullptr) node = node->parent();
        // After the climb, either `node` has a following sibling or it is back at the top, where
        // the walk ends without looking beside it.
        node = node == top ? nullptr : node->nextSibling();
    }
}

// Splits at blanks and appends to what is already there, so the tokens of several nodes can gather
// in one list. Blanks at the end yield no empty token.
void addTokens(std::string_view text, std::vector<std::string>& tokens) {
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        if (i > start) tokens.emplace_back(text.substr(start, i - start));
    }
}

// The node a function without argument works on, or its argument's first.
bool subjectOf(Evaluator& evaluator, const Expr& call, const Context& context, XNode& subject) {
    if (call.arguments.empty()) {
        subject = context.node;
        return true;
    }
    NodeSet nodes;
    evaluator.nodes(*call.arguments[0], context, nodes);
    if (nodes.empty()) return false;
    // nodes() returns document order, so the front is the first node in the document even if the
    // argument ran along a reverse axis.
    subject = nodes.front();
    return true;
}

// A namespace node answers with its prefix, empty for a default namespace, and a processing
// instruction with its target. Roots, text and comments have no name and give an empty string.
std::string localName(const XNode& node) {
    if (node.isNamespace()) return node.node != nullptr ? *node.node->name() : "xml";
    if (node.node == nullptr) return std::string();
    switch (node.node->kind()) {
    case Kind::Element:
    case Kind::Attribute: return std::string(localNameOf(*node.node));
    case Kind::ProcessingInstruction: return *node.node->name();
    default: return std::string();
    }
}

}  // namespace

// Arguments are evaluated through the evaluator in the caller's context, so this recurses for
// nested calls. They are indexed without a check, so a call must already carry as many as its
// function needs.
void callFunction(Evaluator& evaluator, const Expr& call, const Context& context, Value& out) {
    const auto& args = call.arguments;
    auto stringArg = [&](size_t i) { return evaluator.string(*args[i], context); };
    // For the functions whose argument may be left out: the string-value of the context node takes
    // its place.
    auto contextString = [&]() {
        return args.empty() ? evaluator.valueOf(context.node) : stringArg(0);
    };
    switch (call.function) {
    // Outside any predicate there is no position or size to give.
    case Function::Last:
        if (context.size == 0) throw EvalError{XML_XPATH_INVALID_CTXT_SIZE};
        setNumber(out, static_cast<double>(context.size));
        return;
    case Function::Position:
        if (context.position == 0) throw EvalError{XML_XPATH_INVALID_CTXT_POSITION};
        setNumber(out, static_cast<double>(context.position));
        return;
    case Function::Count: {
        NodeSet nodes;
        // Duplicates are already gone, so each node counts once; an argument that is not a
        // node-set makes nodes() throw.
        evaluator.nodes(*args[0], context, nodes);
        setNumber(out, static_cast<double>(nodes.size()));
        return;
    }
    case Function::Id: {
        std::vector<std::string> tokens;
        Value argument;
        evaluator.evaluate(*args[0], context, argument);
        // A node-set gives the tokens of each of its nodes; any other value is turned into a
        // single string and split.
        if (argument.type == Type::Nodes) {
            for (const XNode& node : argument.nodes) addTokens(evaluator.valueOf(node), tokens);
        } else {
            addTokens(toString(argument), tokens);
        }
        out.type = Type::Nodes;
        out.nodes.clear();
        // Without tokens the result is an empty set, and the tree need not be walked for its IDs.
        if (tokens.empty()) return;
        std::unordered_map<std::string, Node*> ids;
        collectIds(evaluator.tree(), ids);
        for (const std::string& token : tokens) {
            auto found = ids.find(token);
            if (found != ids.end()) out.nodes.push_back(XNode{found->second, nullptr});
        }
        // Tokens come in the order written and may name one element twice: "b a b" finds b, a and
        // b again, and the result must be a node-set in document order.
        sortAndDeduplicate(evaluator.tree(), out.nodes);
        return;
    }
    case Function::LocalName:
    case Function::NamespaceUri:
    case Function::Name: {
        XNode subject;
        if (!subjectOf(evaluator, call, context, subject)) {
            setString(out, std::string());
            return;
        }
        if (call.function == Function::LocalName) {
            setString(out, localName(subject));
        } else if (subject.isNamespace() || subject.node == nullptr ||
                   (subject.node->kind() != Kind::Element &&
                    subject.node->kind() != Kind::Attribute)) {
            // These nodes have no prefixed name, so name() equals local-name() for them, and their
            // namespace URI is empty.
            setString(out, call.function == Function::Name ? localName(subject) : std::string());
        } else if (call.function == Function::Name) {
            // The name as written, with its prefix, where local-name() gives only the part after
            // the colon.
            setString(out, *subject.node->name());
        } else {
            const std::optional<std::string_view> uri = namespaceOf(*subject.node);
            setString(out, uri ? std::string(*uri) : std::string());
        }
        return;
    }
    case Function::String: setString(out, contextString()); return;
    case Function::Concat: {
        std::string text;
        for (size_t i = 0; i < args.size(); ++i) text += stringArg(i);
        setString(out, std::move(text));
        return;
    }
    case Function::StartsWith: {
        const std::string text = stringArg(0);
        const std::string prefix = stringArg(1);
        // compare() cuts the range at the end of the text, so a longer prefix is simply unequal.
        // An empty prefix matches every text.
        setBoolean(out, text.compare(0, prefix.size(), prefix) == 0);
        return;
    }
    case Function::Contains: {
        const std::string text = stringArg(0);
        setBoolean(out, text.find(stringArg(1)) != std::string::npos);
        return;
    }
    case Function::SubstringBefore:
    case Function::SubstringAfter: {
        const std::string text = stringArg(0);
        const std::string mark = stringArg(1);
        // The first occurrence decides: for "a=b=c" and "=" the part before is "a" and the part
        // after "b=c". An empty mark is found at 0, which gives an empty string before and the
        // whole text after.
        const size_t at = text.find(mark);
        if (at == std::string::npos) {
            setString(out, std::string());
        } else if (call.function == Function::SubstringBefore) {
            setString(out, text.substr(0, at));
        } else {
            setString(out, text.substr(at + mark.size()));
        }
        return;
    }
    case Function::Substring: {
        const std::string text = stringArg(0);
        const double start = evaluator.number(*args[1], context);
        // The 0 is never used as a length; the last argument of substring() tells it that none was
        // given.
        const double length = args.size() > 2 ? evaluator.number(*args[2], context) : 0;
        setString(out, substring(text, start, length, args.size() > 2));
        return;
    }
    case Function::StringLength:
        setNumber(out, static_cast<double>(characterCount(contextString())));
        return;
    case Function::NormalizeSpace: setString(out, normalizeSpace(contextString())); return;
    case Function::Translate: {
        const std::string text = stringArg(0);
        const std::string from = stringArg(1);
        setString(out, translate(text, from, stringArg(2)));
        return;
    }
    case Function::Boolean: setBoolean(out, evaluator.truth(*args[0], context)); return;
    case Function::Not: setBoolean(out, !evaluator.truth(*args[0], context)); return;
    case Function::True: setBoolean(out, true); return;
    case Function::False: setBoolean(out, false); return;
    case Function::Lang: {
        const std::string wanted = stringArg(0);
        const std::optional<std::string_view> language = languageOf(context.node);
        // Without an xml:lang in scope the answer is false, whatever language is asked for.
        setBoolean(out, language && languageMatches(*language, wanted));
        return;
    }
    case Function::Number:
        setNumber(out, args.empty() ? stringToNumber(evaluator.valueOf(context.node))
                                    : evaluator.number(*args[0], context));
        return;
    case Function::Sum: {
        Value argument;
        evaluator.evaluate(*args[0], context, argument);
        if (argument.type != Type::Nodes) throw EvalError{XML_XPATH_INVALID_TYPE};
        // An empty set sums to 0. A node whose text is not a number adds NaN, which makes the
        // whole total NaN.
        double total = 0;
        for (const XNode& node : argument.nodes) total += stringToNumber(evaluator.valueOf(node));
        setNumber(out, total);
        return;
    }
    case Function::Floor: setNumber(out, std::floor(evaluator.number(*args[0], context))); return;
    case Function::Ceiling: setNumber(out, std::ceil(evaluator.number(*args[0], context))); return;
    case Function::Round: setNumber(out, roundHalfUp(evaluator.number(*args[0], context))); return;
    }
}

}  // namespace xpath
}  // namespace engine
}  // namespace zorvik
