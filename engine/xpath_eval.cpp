/*
 * Evaluates a parsed XPath expression against a tree. evaluate() fills a Value and sends the work
 * to truth(), number(), nodes() or callFunction(), which come back for their operands. Paths run
 * as nested walks: walkSteps() asks walkAxis() for one axis, StepVisitor starts the next step from
 * each node that passes, and a visitor's false ends the whole chain, which lets truth() and
 * compare() stop early. nodes() collects such a walk and puts it into document order. The
 * evaluator keeps a reference to the tree and, in defaults_, results keyed by node address that
 * nothing clears, so the tree must outlive it and stay unchanged meanwhile.
 */
#include "engine/xpath_eval.h"

#include <libxml/xmlerror.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>

namespace zorvik {
namespace engine {
namespace xpath {

namespace {

// Adapts a lambda to Visitor. It keeps a reference, so the lambda has to be a named local that
// lives as long as the walk; a temporary would not bind to F&.
template <class F>
class LambdaVisitor final : public Visitor {
public:
    explicit LambdaVisitor(F& f) : f_(f) {}
    bool visit(const XNode& node) override { return f_(node); }

private:
    F& f_;
};

template <class F>
LambdaVisitor<F> visitorOf(F& f) {
    return LambdaVisitor<F>(f);
}

// Judged by the form of the expression, without evaluating it, so that compare() can leave such an
// operand unevaluated and walk it node by node. Id is the one function for which callFunction()
// gives a node-set.
bool isNodeSetExpr(const Expr& expr) noexcept {
    return expr.op == Op::Path || expr.op == Op::Union ||
           (expr.op == Op::Call && expr.function == Function::Id);
}

// The operator with its operands swapped.
Op mirrored(Op op) noexcept {
    // Needed when operands change sides: 3 < x says the same as x > 3. Equal and NotEqual are
    // symmetric and come back as they are.
    switch (op) {
    case Op::Less: return Op::Greater;
    case Op::LessEqual: return Op::GreaterEqual;
    case Op::Greater: return Op::Less;
    case Op::GreaterEqual: return Op::LessEqual;
    default: return op;
    }
}

// With NaN on either side each of these is false except NotEqual, which is true. The default
// stands for GreaterEqual, so only comparison operators may be passed in.
bool compareNumbers(Op op, double a, double b) noexcept {
    switch (op) {
    case Op::Equal: return a == b;
    case Op::NotEqual: return a != b;
    case Op::Less: return a < b;
    case Op::LessEqual: return a <= b;
    case Op::Greater: return a > b;
    default: return a >= b;
    }
}

bool isEquality(Op op) noexcept { return op == Op::Equal || op == Op::NotEqual; }

// Compares two values of which neither is a node-set. Less, Greater and their kin turn both into
// numbers whatever their types; equality picks one common type, boolean before number before
// string.
bool compareScalars(Op op, const Value& a, const Value& b) {
    if (!isEquality(op)) return compareNumbers(op, toNumber(a), toNumber(b));
    bool equal;
    // The order of these tests is the rule: in true() = "no" the boolean decides, the non-empty
    // string counts as true, and the two are equal.
    if (a.type == Type::Boolean || b.type == Type::Boolean) {
        equal = toBoolean(a) == toBoolean(b);
    } else if (a.type == Type::Number || b.type == Type::Number) {
        const double x = toNumber(a);
        const double y = toNumber(b);
        if (op == Op::NotEqual) return x != y;
        equal = x == y;
    } else {
        equal = toString(a) == toString(b);
    }
    return op == Op::Equal ? equal : !equal;
}

Value booleanValue(bool truth) {
    Value value;
    value.type = Type::Boolean;
    value.boolean = truth;
    return value;
}

// Appends b's nodes to a's, both in document order, into one such list.
void mergeInto(const Tree& tree, NodeSet& a, const NodeSet& b) {
    // Both lists must already be sorted and free of duplicates. The merge then puts a node found
    // in both next to its double, which is what std::unique needs to drop it.
    if (b.empty()) return;
    if (a.empty()) {
        a = b;
        return;
    }
    // Kept as an offset and not as an iterator, because the insert may reallocate the list.
    const auto middle = static_cast<std::ptrdiff_t>(a.size());
    a.insert(a.end(), b.begin(), b.end());
    std::inplace_merge(
        a.begin(), a.begin() + middle, a.end(),
        [&tree](const XNode& x, const XNode& y) { return compareOrder(tree, x, y) < 0; });
    a.erase(std::unique(a.begin(), a.end()), a.end());
}

}  // namespace

std::string Evaluator::valueOf(const XNode& node) const {
    std::string text;
    appendValueOf(tree_, node, text);
    return text;
}

// Applies the node test alone, not the predicates. The axis matters too, since it decides which
// kind of node a name or * can select.
bool Evaluator::matches(const Step& step, const XNode& node) const noexcept {
    if (step.test == Test::Node) return true;
    // Only node() selects that root. The namespace node of "xml" also has a null node member, so
    // it must be let through here, and the code below may read node.node only after ruling it out.
    if (node.node == nullptr && !node.isNamespace()) return false;  // the tree's own root
    // On the attribute axis * means attributes, on the namespace axis namespace nodes, and on all
    // others elements; so self::* from an attribute selects nothing.
    const Kind principal = step.axis == Axis::Attribute   ? Kind::Attribute
                           : step.axis == Axis::Namespace ? Kind::Namespace
                                                          : Kind::Element;
    const Kind kind = node.isNamespace() ? Kind::Namespace : node.node->kind();
    switch (step.test) {
    case Test::Text: return kind == Kind::Text;
    case Test::Comment: return kind == Kind::Comment;
    case Test::Instruction:
        // processing-instruction() without a name leaves step.local empty and takes any target.
        return kind == Kind::ProcessingInstruction &&
               (step.local.empty() || *node.node->name() == step.local);
    case Test::Any: return kind == principal;
    case Test::AnyInNamespace: {
        // A namespace node has no namespace URI of its own, so p:* cannot select one.
        if (kind != principal || kind == Kind::Namespace) return false;
        const std::optional<std::string_view> uri = namespaceOf(*node.node);
        return uri && *uri == step.uri;
    }
    case Test::Name: {
        if (kind != principal) return false;
        // A namespace node is named by its prefix. It matches only an unprefixed test, and the
        // node without a declaration behind it is "xml".
        if (kind == Kind::Namespace) {
            const std::string_view prefix =
                node.node != nullptr ? std::string_view(*node.node->name()) : "xml";
            return step.uri.empty() && prefix == step.local;
        }
        const std::string& name = *node.node->name();
        if (step.uri.empty()) {
            // The name has no colon then: an attribute is in no namespace, an
            // element in the default one in scope.
            if (name != step.local) return false;
            if (kind == Kind::Attribute) return true;
            const std::optional<std::string_view> uri =
                defaultNamespaceOf(*static_cast<const Element*>(node.node));
            // An element under xmlns="" has an empty URI in scope, which counts as no namespace
            // just like having no declaration.
            return !uri || uri->empty();
        }
        // A cheap look at the end of the name spares most namespace lookups. It is not enough by
        // itself: "lineitem" ends in "item" as "p:item" does, so the local name is compared
        // exactly at the end.
        if (name.size() < step.local.size() ||
            name.compare(name.size() - step.local.size(), step.local.size(), step.local) != 0)
            return false;
        const std::optional<std::string_view> uri = namespaceOf(*node.node);
        return uri && *uri == step.uri && localNameOf(*node.node) == step.local;
    }
    case Test::Node: return true;
    }
    return false;
}

namespace {

// The default namespace an element itself declares, or null.
const Node* defaultDeclaration(const Element& element) noexcept {
    // The declaration's name is its prefix, which is empty for xmlns="..."; its value is the URI.
    for (const Node* declaration : element.namespaces()) {
        if (declaration->name()->empty()) return declaration;
    }
    return nullptr;
}

constexpr int kUnremembered = 16;  // levels looked at before the memory helps

}  // namespace

// Looks first at the element and its nearest ancestors directly, then goes on through defaults_.
// Both parts stop at the nearest declaration; an empty optional means that the walk left the
// elements without finding one.
std::optional<std::string_view> Evaluator::defaultNamespaceOf(const Element& element) const {
    const Node* at = &element;
    for (int level = 0; level < kUnremembered; ++level) {
        const Element* scope = at != nullptr ? at->asElement() : nullptr;
        if (scope == nullptr) return std::nullopt;
        if (const Node* declaration = defaultDeclaration(*scope))
            return static_cast<const LeafNode*>(declaration)->value();
        at = at->parent();
    }
    // Collects the elements passed that declare no default themselves. They all share the answer
    // found above them, so one walk settles them all.
    std::vector<const Node*> pending;
    std::optional<std::string_view> uri;
    for (; at != nullptr && at->kind() == Kind::Element; at = at->parent()) {
        // For an element 1000 levels deep with no declaration, levels 1000 to 985 are read
        // directly and 984 to 1 are remembered. Its sibling reads itself and the same ancestors
        // down to 985, then finds 984 here and stops.
        auto found = defaults_.find(at);
        if (found != defaults_.end()) {
            uri = found->second;
            break;
        }
        if (const Node* declaration = defaultDeclaration(*at->asElement())) {
            uri = static_cast<const LeafNode*>(declaration)->value();
            break;
        }
        pending.push_back(at);
    }
    // An empty result is stored as well, so that trees without any default namespace profit too.
    for (const Node* node : pending) defaults_.emplace(node, uri);
    return uri;
}

// A numeric predicate is a test on the position, so [2] means [position() = 2]; any other is taken
// as a boolean. [last()] goes the numeric way through givesNumber().
bool Evaluator::holds(const Expr& predicate, const Context& context) {
    if (predicate.op == Op::Number)
        return predicate.number == static_cast<double>(context.position);
    if (givesNumber(predicate))
        return number(predicate, context) == static_cast<double>(context.position);
    return truth(predicate, context);
}

// Applies the predicates one after another, each counting positions and size afresh among the
// nodes the one before has kept. From five nodes, [position() > 1][1] first keeps the second to
// fifth, then the first of those, the second node of the five. Positions follow the order of the
// list, so the caller must pass it in the order the predicates count in.
void Evaluator::filter(const std::vector<ExprPtr>& predicates, NodeSet& nodes) {
    for (const ExprPtr& predicate : predicates) {
        NodeSet kept;
        const size_t size = nodes.size();
        for (size_t i = 0; i < size; ++i) {
            if (holds(*predicate, Context{nodes[i], i + 1, size})) kept.push_back(nodes[i]);
        }
        nodes.swap(kept);
    }
}

// Receives the nodes of one step's axis and, from inside that walk, runs the remaining steps from
// each node that passes. It lives on the stack of walkSteps() and only borrows the path and the
// next visitor.
class Evaluator::StepVisitor final : public Visitor {
public:
    StepVisitor(Evaluator& evaluator, const Expr& path, size_t step, size_t end, Visitor& next)
        : evaluator_(evaluator), path_(path), step_(step), end_(end), next_(next) {}

    bool visit(const XNode& node) override {
        const Step& step = path_.steps[step_];
        // Returning true here means go on with the next node, not that this one matched.
        if (!evaluator_.matches(step, node)) return true;
        for (const ExprPtr& predicate : step.predicates) {
            // Only steps not marked positional come here, so position and size are fixed at 1 and
            // the predicate is read as a plain boolean, not through holds().
            if (!evaluator_.truth(*predicate, Context{node, 1, 1})) return true;
        }
        // False from the last visitor passes through here and ends the walks of all earlier steps
        // as well.
        return evaluator_.walkSteps(path_, step_ + 1, end_, node, next_);
    }

private:
    Evaluator& evaluator_;
    const Expr& path_;
    size_t step_;
    size_t end_;
    Visitor& next_;
};

// Runs the steps from index up to, but not including, end. With none left the node itself goes to
// the visitor. The recursion is as deep as the number of steps, however many nodes they reach.
bool Evaluator::walkSteps(const Expr& path, size_t index, size_t end, const XNode& node,
                          Visitor& visitor) {
    if (index == end) return visitor.visit(node);
    const Step& step = path.steps[index];
    if (!step.positional) {
        StepVisitor next(*this, path, index, end, visitor);
        return walkAxis(tree_, step.axis, node, next);
    }
    // Positions count along the axis: the candidates come first.
    NodeSet candidates;
    // A positional step must have at least one predicate, or front() would have nothing to refer
    // to.
    const Expr& first = *step.predicates.front();
    // For [3] collecting ends with the third match, which filter() then finds at position 3. This
    // holds for the first predicate only, since later ones count among what it keeps. For [2.5] it
    // ends after three nodes and none of them is kept.
    const bool fixed = first.op == Op::Number;
    auto collect = [&](const XNode& candidate) {
        if (!matches(step, candidate)) return true;
        candidates.push_back(candidate);
        // "[k]" needs no more than k of them.
        return !fixed || static_cast<double>(candidates.size()) < first.number;
    };
    auto collector = visitorOf(collect);
    // The result is ignored on purpose: false only says that enough candidates were found, not
    // that the caller's visitor wants to stop.
    walkAxis(tree_, step.axis, node, collector);
    filter(step.predicates, candidates);
    // The candidates keep the order of the axis, so a reverse axis hands them on nearest first.
    for (const XNode& candidate : candidates) {
        if (!walkSteps(path, index + 1, end, candidate, visitor)) return false;
    }
    return true;
}

namespace {

// Steps on these axes never reach one node twice from different nodes.
bool reachesEachOnce(Axis axis) noexcept {
    // A node has one parent, an attribute one element, and a namespace node carries its owner, so
    // different starting nodes cannot lead to the same result.
    return axis == Axis::Child || axis == Axis::Attribute || axis == Axis::Namespace ||
           axis == Axis::Self;
}

struct XNodeHash {
    size_t operator()(const XNode& node) const noexcept {
        // The owner is part of the identity: elements in the scope of one declaration have
        // namespace nodes that differ only there.
        return std::hash<const void*>()(node.node) * 31 + std::hash<const void*>()(node.owner);
    }
};

// 1 when a path walked node by node from one start gives its nodes in
// document order, each once: one step on a forward axis, or steps that each
// reach every node once (child, attribute, namespace, self); -1 for one step
// on a reverse axis, which gives them the other way round; 0 when unknown.
int knownOrder(const Expr& path) noexcept {
    if (path.start == Start::Filter) return 0;
    // Without steps the path is just its one start node.
    if (path.steps.empty()) return 1;
    if (path.steps.size() == 1) return isReverse(path.steps[0].axis) ? -1 : 1;
    for (const Step& step : path.steps) {
        // With child::a/child::b the children of the first a all come before those of the second,
        // so the order of the outer step carries over to the whole.
        if (!reachesEachOnce(step.axis)) return 0;
    }
    return 1;
}

}  // namespace

// The steps are walked node by node from each start, except that the nodes
// before a step that could reach a node more than once (from several nodes:
// a parent, the descendants of nested elements) are gathered first without
// duplicates, so that a path like "a/../a/.." takes linear time.
bool Evaluator::visitPath(const Expr& path, const Context& context, Visitor& visitor) {
    // Splits the path into steps whose nodes are gathered and a tail that is streamed. Duplicates
    // may still reach no visitor, because the last step that could produce them is streamed only
    // from a single node.
    const size_t end = path.steps.size();
    size_t streamed = end;
    while (streamed > 0 && reachesEachOnce(path.steps[streamed - 1].axis)) --streamed;
    // Steps back onto the last step that may repeat nodes, as it can still be streamed if just one
    // node precedes it. For a/../b/c the loop stops at 2 and this gives 1: step 0 is gathered,
    // step 1 is gathered unless one node is left, and b and c are streamed.
    if (streamed > 0) --streamed;
    // From one node, all steps walked node by node: nothing to gather.
    if (streamed == 0 && path.start != Start::Filter)
        return walkSteps(path, 0, end, path.start == Start::Root ? tree_.root() : context.node,
                         visitor);
    NodeSet current;
    switch (path.start) {
    case Start::Context: current.push_back(context.node); break;
    case Start::Root: current.push_back(tree_.root()); break;
    case Start::Filter:
        // The start nodes come in document order, and that is the order the filter's predicates
        // count in.
        nodes(*path.filter, context, current);
        filter(path.filterPredicates, current);
        break;
    }
    size_t index = 0;
    for (; index < end && !current.empty(); ++index) {
        // From several nodes, a step that may reach a node twice is gathered too.
        const bool once = reachesEachOnce(path.steps[index].axis);
        // From the split on, streaming begins as soon as repeats are impossible, by the axis or
        // because there is one node to start from.
        if (index >= streamed && (once || current.size() == 1)) break;
        NodeSet next;
        std::unordered_set<XNode, XNodeHash> seen;
        auto collect = [&](const XNode& node) {
            // The set is consulted only for axes that can repeat a node; the others skip the
            // hashing.
            if (once || seen.insert(node).second) next.push_back(node);
            return true;
        };
        auto collector = visitorOf(collect);
        // One step at a time, and separately for each start node, so that positions in its
        // predicates count anew from each of them.
        for (const XNode& node : current) walkSteps(path, index, index + 1, node, collector);
        sortAndDeduplicate(tree_, next);
        current.swap(next);
    }
    // Streams what is left. If all steps were gathered, index equals end and each node goes
    // straight to the visitor; if the gathering came out empty, nothing is visited and the result
    // is true.
    for (const XNode& node : current) {
        if (!walkSteps(path, index, end, node, visitor)) return false;
    }
    return true;
}

bool Evaluator::visitNodes(const Expr& expr, const Context& context, Visitor& visitor) {
    if (expr.op == Op::Path) return visitPath(expr, context, visitor);
    // A node on both sides is visited twice. If the visitor stops during the left side, the right
    // one is not walked at all.
    if (expr.op == Op::Union)
        return visitNodes(*expr.left, context, visitor) &&
               visitNodes(*expr.right, context, visitor);
    Value value;
    // What is neither a path nor a union is evaluated whole first; anything but a node-set is a
    // type error.
    evaluate(expr, context, value);
    if (value.type != Type::Nodes) throw EvalError{XML_XPATH_INVALID_TYPE};
    for (const XNode& node : value.nodes) {
        if (!visitor.visit(node)) return false;
    }
    return true;
}

void Evaluator::nodes(const Expr& expr, const Context& context, NodeSet& out) {
    out.clear();
    if (expr.op == Op::Path) {
        auto collect = [&out](const XNode& node) {
            out.push_back(node);
            return true;
        };
        auto collector = visitorOf(collect);
        visitPath(expr, context, collector);
        // A deep tree makes each comparison of document order dear: paths
        // whose order is known by their axes are not checked.
        const int order = knownOrder(expr);
        // ancestor::* gives the parent first and the topmost element last; turning the list round
        // is enough, with no comparisons.
        if (order < 0) std::reverse(out.begin(), out.end());
        if (order == 0) sortAndDeduplicate(tree_, out);
        return;
    }
    Value value;
    evaluate(expr, context, value);
    if (value.type != Type::Nodes) throw EvalError{XML_XPATH_INVALID_TYPE};
    out.swap(value.nodes);
}

// Answers the boolean operators, comparisons, paths and unions itself and leaves the rest to
// evaluate(). evaluate() sends the boolean operators and comparisons back here, so each of them
// needs its own case, or the two would call each other without end.
bool Evaluator::truth(const Expr& expr, const Context& context) {
    switch (expr.op) {
    // The right side is not evaluated once the left has decided, so an error it would throw does
    // not occur either.
    case Op::Or: return truth(*expr.left, context) || truth(*expr.right, context);
    case Op::And: return truth(*expr.left, context) && truth(*expr.right, context);
    case Op::Equal:
    case Op::NotEqual:
    case Op::Less:
    case Op::LessEqual:
    case Op::Greater:
    case Op::GreaterEqual: return compare(expr.op, *expr.left, *expr.right, context);
    case Op::Path:
    case Op::Union: {
        // The first node stops the walk. visitNodes() then returns false, which here means that
        // the set is not empty.
        auto stop = [](const XNode&) { return false; };
        auto stopper = visitorOf(stop);
        return !visitNodes(expr, context, stopper);
    }
    case Op::Call:
        // Passing the argument on to truth() keeps the early stop for not(path) and boolean(path).
        if (expr.function == Function::Not) return !truth(*expr.arguments[0], context);
        if (expr.function == Function::Boolean) return truth(*expr.arguments[0], context);
        break;
    default: break;
    }
    Value value;
    evaluate(expr, context, value);
    return toBoolean(value);
}

double Evaluator::number(const Expr& expr, const Context& context) {
    if (expr.op == Op::Number) return expr.number;
    Value value;
    evaluate(expr, context, value);
    return toNumber(value);
}

std::string Evaluator::string(const Expr& expr, const Context& context) {
    if (expr.op == Op::Literal) return expr.text;
    Value value;
    evaluate(expr, context, value);
    return toString(value);
}

// With a node-set on either side a comparison holds if some node makes it hold. One set is walked
// lazily through `any`; the other operand is first reduced to a set of strings, a bound or a
// scalar.
bool Evaluator::compare(Op op, const Expr& leftExpr, const Expr& rightExpr,
                        const Context& context) {
    Value left, right;
    bool leftSet = isNodeSetExpr(leftExpr);
    bool rightSet = isNodeSetExpr(rightExpr);
    // An operand recognised by its form is left unevaluated, and its Value stays as constructed.
    if (!leftSet) {
        evaluate(leftExpr, context, left);
        leftSet = left.type == Type::Nodes;
    }
    if (!rightSet) {
        evaluate(rightExpr, context, right);
        rightSet = right.type == Type::Nodes;
    }
    if (!leftSet && !rightSet) return compareScalars(op, left, right);

    // The set is on the left from here on.
    const Expr* setExpr = &leftExpr;
    Value* setValue = &left;
    Value* other = &right;
    const Expr* otherExpr = &rightExpr;
    if (!leftSet) {
        // Swapping the operands without mirroring the operator would turn 3 < @n into @n < 3.
        op = mirrored(op);
        std::swap(setExpr, otherExpr);
        std::swap(setValue, other);
    }
    const bool setMaterialized = setValue->type == Type::Nodes && !isNodeSetExpr(*setExpr);
    // Every node of the set until `test` says stop; false when none did.
    auto any = [&](auto&& test) {
        // Speaks the visitor's language, where false stops: a test that holds becomes false here,
        // and `any` turns that back into true. The text may be a view of the local string, so a
        // test must not keep it.
        auto each = [&](const XNode& node) {
            std::string_view text;
            if (leafText(node, text)) return !test(text);
            const std::string value = valueOf(node);
            return !test(std::string_view(value));
        };
        if (setMaterialized) {
            for (const XNode& node : setValue->nodes) {
                if (!each(node)) return true;
            }
            return false;
        }
        auto visitor = visitorOf(each);
        return !visitNodes(*setExpr, context, visitor);
    };

    const bool bothSets = leftSet && rightSet;
    if (bothSets) {
        NodeSet otherNodes;
        if (other->type == Type::Nodes && !isNodeSetExpr(*otherExpr)) {
            otherNodes.swap(other->nodes);
        } else {
            nodes(*otherExpr, context, otherNodes);
        }
        // Without nodes on one side no pair exists, so even != is false.
        if (otherNodes.empty()) return false;
        if (isEquality(op)) {
            std::unordered_set<std::string> strings;
            // Equality needs one string common to both sides; the hash set finds it without
            // comparing every pair.
            for (const XNode& node : otherNodes) strings.insert(valueOf(node));
            if (op == Op::Equal)
                return any(
                    [&](std::string_view text) { return strings.count(std::string(text)) > 0; });
            // With two different strings on this side, any node on the other differs from at least
            // one of them, so one node suffices. {"x"} != {"x", "y"} is true, and so is = for the
            // same sets.
            if (strings.size() > 1) return any([](std::string_view) { return true; });
            const std::string& only = *strings.begin();
            return any([&](std::string_view text) { return text != only; });
        }
        // A value is less than some member exactly when it is less than the largest. For members
        // 2, 7 and "abc" the bounds are 2 and 7, so 5 < set is tested as 5 < 7 and 5 > set as 5 >
        // 2. NaN means no number seen yet.
        double least = NAN, most = NAN;
        for (const XNode& node : otherNodes) {
            const double value = stringToNumber(valueOf(node));
            if (std::isnan(value)) continue;
            if (std::isnan(least) || value < least) least = value;
            if (std::isnan(most) || value > most) most = value;
        }
        if (std::isnan(least)) return false;
        const double bound = op == Op::Less || op == Op::LessEqual ? most : least;
        return any(
            [&](std::string_view text) { return compareNumbers(op, stringToNumber(text), bound); });
    }

    // Against a boolean the set counts as whether it has any node, found by stopping at the first.
    // An empty set therefore takes part as false here, unlike in the other comparisons.
    if (other->type == Type::Boolean) {
        auto stop = [](std::string_view) { return true; };
        return compareScalars(op, booleanValue(any(stop)), *other);
    }
    // Relational operators compare as numbers even against a string, so @n < "10" is numeric. If
    // the bound is NaN, only != can hold.
    if (other->type == Type::Number || !isEquality(op)) {
        const double bound = toNumber(*other);
        return any(
            [&](std::string_view text) { return compareNumbers(op, stringToNumber(text), bound); });
    }
    const std::string& bound = other->string;
    if (op == Op::Equal) return any([&](std::string_view text) { return text == bound; });
    // Some node has to differ, so @a != 'x' is false for an element without @a, where not(@a =
    // 'x') is true.
    return any([&](std::string_view text) { return text != bound; });
}

// Sets the type and the one member that goes with it. The other members of `out` keep what they
// held, so a reader has to look at the type first.
void Evaluator::evaluate(const Expr& expr, const Context& context, Value& out) {
    switch (expr.op) {
    case Op::Or:
    case Op::And:
    case Op::Equal:
    case Op::NotEqual:
    case Op::Less:
    case Op::LessEqual:
    case Op::Greater:
    case Op::GreaterEqual:
        out.type = Type::Boolean;
        out.boolean = truth(expr, context);
        return;
    case Op::Add:
    case Op::Subtract:
    case Op::Multiply:
    case Op::Divide:
    case Op::Modulo: {
        const double a = number(*expr.left, context);
        const double b = number(*expr.right, context);
        out.type = Type::Number;
        switch (expr.op) {
        case Op::Add: out.number = a + b; break;
        case Op::Subtract: out.number = a - b; break;
        case Op::Multiply: out.number = a * b; break;
        // Floating-point division: 1 div 0 is infinity and 0 div 0 is NaN, with no error raised.
        case Op::Divide: out.number = a / b; break;
        // fmod truncates, so the result takes the sign of the left operand: -5 mod 2 is -1 and 5
        // mod -2 is 1.
        default: out.number = std::fmod(a, b); break;
        }
        return;
    }
    case Op::Negate:
        out.number = -number(*expr.left, context);
        out.type = Type::Number;
        return;
    case Op::Union: {
        // The right side needs its own list because nodes() clears the one it is given. Both come
        // back in document order, as mergeInto() requires.
        NodeSet right;
        nodes(*expr.left, context, out.nodes);
        nodes(*expr.right, context, right);
        mergeInto(tree_, out.nodes, right);
        out.type = Type::Nodes;
        return;
    }
    case Op::Literal:
        out.type = Type::String;
        out.string = expr.text;
        return;
    case Op::Number:
        out.type = Type::Number;
        out.number = expr.number;
        return;
    case Op::Call: callFunction(*this, expr, context, out); return;
    case Op::Path:
        nodes(expr, context, out.nodes);
        out.type = Type::Nodes;
        return;
    }
}

}  // namespace xpath
}  // namespace engine
}  // namespace zorvik
