// Evaluation of a parsed XPath expression on our tree: location paths walk
// the axes node by node, so that a test like "@id='x'" or a path used as a
// boolean stops at the first node that answers it.
#ifndef ZORVIK_ENGINE_XPATH_EVAL_H
#define ZORVIK_ENGINE_XPATH_EVAL_H

#include <unordered_map>

#include "engine/xpath_parser.h"

namespace zorvik {
namespace engine {
namespace xpath {

// A failed evaluation, with libxml2's number.
struct EvalError {
    long code;
};

// The context node with its position and size (0: none, outside any predicate).
struct Context {
    XNode node;
    size_t position = 0;
    size_t size = 0;
};

class Evaluator {
public:
    explicit Evaluator(const Tree& tree) noexcept : tree_(tree) {}

    // Each throws EvalError or std::bad_alloc.
    void evaluate(const Expr& expr, const Context& context, Value& out);
    bool truth(const Expr& expr, const Context& context);
    double number(const Expr& expr, const Context& context);
    std::string string(const Expr& expr, const Context& context);
    // The node-set of an expression, in document order.
    void nodes(const Expr& expr, const Context& context, NodeSet& out);
    // The nodes of a node-set expression in any order, maybe more than once.
    bool visitNodes(const Expr& expr, const Context& context, Visitor& visitor);

    const Tree& tree() const noexcept { return tree_; }
    std::string valueOf(const XNode& node) const;

private:
    class StepVisitor;
    bool visitPath(const Expr& path, const Context& context, Visitor& visitor);
    // Steps `step` up to `end` from one node; the nodes reached go to the visitor.
    bool walkSteps(const Expr& path, size_t step, size_t end, const XNode& node, Visitor& visitor);
    bool matches(const Step& step, const XNode& node) const noexcept;
    bool holds(const Expr& predicate, const Context& context);
    void filter(const std::vector<ExprPtr>& predicates, NodeSet& nodes);
    bool compare(Op op, const Expr& left, const Expr& right, const Context& context);
    // The default namespace in scope at an element (null: none), remembered
    // past the first levels up, so that a deep tree costs no walk to the top
    // for every element.
    std::optional<std::string_view> defaultNamespaceOf(const Element& element) const;

    const Tree& tree_;
    mutable std::unordered_map<const Node*, std::optional<std::string_view>> defaults_;
};

// The core function library; throws EvalError or std::bad_alloc.
void callFunction(Evaluator& evaluator, const Expr& call, const Context& context, Value& out);

}  // namespace xpath
}  // namespace engine
}  // namespace zorvik

#endif
