/*
 * Takes an expression from text to value in two stages. run() has the text parsed with a resolver
 * that turns prefixes into URIs, then evaluates the parsed expression from the context node into
 * `value`. Either stage can end the run with false and a number in `error`.
 */
#include "engine/xpath_run.h"

#include "engine/xpath_eval.h"

namespace zorvik {
namespace engine {
namespace xpath {

namespace {

// The element whose declarations are in scope at the context node; for the
// document node, those of its root element.
const Element* scopeOf(const Node& context) noexcept {
    if (const Document* document = context.asDocument()) return document->rootElement();
    for (const Node* node = &context; node != nullptr; node = node->parent()) {
        if (const Element* element = node->asElement()) return element;
    }
    return nullptr;
}

}  // namespace

Tree treeOf(Node& node) noexcept {
    Node* top = &node;
    while (top->parent() != nullptr) top = top->parent();
    return Tree{top, top->kind() != Kind::Document};
}

bool run(Node& context, std::string_view expression, const std::vector<NamespaceBinding>& bindings,
         const Tree& tree, Value& value, long& error) {
    error = 0;
    const Element* scope = scopeOf(context);
    const PrefixResolver resolve = [&](std::string_view prefix) -> std::optional<std::string_view> {
        // Answered before the bindings are searched, so a binding with an empty prefix has no
        // effect.
        if (prefix.empty()) return std::nullopt;
        for (const NamespaceBinding& binding : bindings) {
            if (binding.prefix == prefix) return std::string_view(binding.uri);
        }
        if (scope != nullptr) {
            if (const std::optional<std::string_view> uri = scope->namespaceURIForPrefix(prefix))
                return uri;
        }
        // Tried last, so a binding or declaration for "xml" takes precedence.
        if (prefix == "xml") return std::string_view(kXmlNamespace);
        return std::nullopt;
    };
    ExprPtr expr = parseExpression(expression, resolve, error);
    if (expr == nullptr) return false;
    XNode start{&context, nullptr};
    // XNode tells a namespace node by its owner alone, so the parent element has to be filled in
    // here.
    if (context.kind() == Kind::Namespace && context.parent() != nullptr)
        start.owner = context.parent()->asElement();
    Evaluator evaluator(tree);
    try {
        evaluator.evaluate(*expr, Context{start, 0, 0}, value);  // no position yet
    } catch (const EvalError& failure) {
        // Only EvalError becomes a false result; other exceptions, such as std::bad_alloc, pass on
        // to the caller.
        error = failure.code;
        return false;
    }
    return true;
}

}  // namespace xpath
}  // namespace engine
}  // namespace zorvik
