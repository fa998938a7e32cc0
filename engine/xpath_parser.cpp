/*
 * Turns XPath text into an Expr tree by recursive descent, with no separate token pass. Each
 * precedence level has a method that reads its operands through the next tighter one, from parseOr
 * down to parsePath, and parentheses, predicates and call arguments lead back to parseOr. They all
 * share one read position, a nesting depth and an operator count. A failure at any level throws
 * ParseError, which parseExpression turns into an error number. The position checks near the end
 * are used during parsing too, to decide whether a "//" step may be merged with the one after it.
 */
#include "engine/xpath_parser.h"

#include <libxml/xmlerror.h>

#include <cmath>
#include <cstring>

namespace zorvik {
namespace engine {
namespace xpath {

namespace {

// Expressions nested deeper than this are refused rather than risk the stack.
constexpr size_t kMaxDepth = 150;
// Counted over the whole expression, including predicates and arguments: the 1000th binary
// operator is accepted and the 1001st refused.
constexpr size_t kMaxOperators = 1000;
constexpr long kRecursionLimitExceeded = XML_XPATH_EXPRESSION_OK + 26;
// Limits the fraction digits read after any leading zeros, so small values such as 0.00001234 keep
// their precision.
constexpr int kMaxFractionDigits = 20;

// Carries a libxml2 error number from any depth up to parseExpression, which catches it, so it
// never leaves this source.
struct ParseError {
    long code;
};

// Bytes from 0x80 up are accepted unchecked, so UTF-8 letters pass byte by byte. The cast matters
// where char is signed, as such bytes would otherwise compare as negative.
bool isNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}

// As "-" and "." may continue a name, "a-b" is one name while "a - b" is a subtraction. The colon
// is left out, so a prefix ends where it stands.
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The argument bounds are inclusive and are checked by parseCall once the whole list is read.
struct FunctionInfo {
    const char* name;
    Function function;
    int least;
    int most;  // -1: any number
};

// A function added here that returns a number must also be listed in givesNumber. Otherwise a
// predicate made of it is not seen as positional, and addStep may merge steps that must stay
// apart.
const FunctionInfo kFunctions[] = {
    {"last", Function::Last, 0, 0},
    {"position", Function::Position, 0, 0},
    {"count", Function::Count, 1, 1},
    {"id", Function::Id, 1, 1},
    {"local-name", Function::LocalName, 0, 1},
    {"namespace-uri", Function::NamespaceUri, 0, 1},
    {"name", Function::Name, 0, 1},
    {"string", Function::String, 0, 1},
    {"concat", Function::Concat, 2, -1},
    {"starts-with", Function::StartsWith, 2, 2},
    {"contains", Function::Contains, 2, 2},
    {"substring-before", Function::SubstringBefore, 2, 2},
    {"substring-after", Function::SubstringAfter, 2, 2},
    {"substring", Function::Substring, 2, 3},
    {"string-length", Function::StringLength, 0, 1},
    {"normalize-space", Function::NormalizeSpace, 0, 1},
    {"translate", Function::Translate, 3, 3},
    {"boolean", Function::Boolean, 1, 1},
    {"not", Function::Not, 1, 1},
    {"true", Function::True, 0, 0},
    {"false", Function::False, 0, 0},
    {"lang", Function::Lang, 1, 1},
    {"number", Function::Number, 0, 1},
    {"sum", Function::Sum, 1, 1},
    {"floor", Function::Floor, 1, 1},
    {"ceiling", Function::Ceiling, 1, 1},
    {"round", Function::Round, 1, 1},
};

struct AxisName {
    const char* name;
    Axis axis;
};

const AxisName kAxes[] = {
    {"ancestor", Axis::Ancestor},
    {"ancestor-or-self", Axis::AncestorOrSelf},
    {"attribute", Axis::Attribute},
    {"child", Axis::Child},
    {"descendant", Axis::Descendant},
    {"descendant-or-self", Axis::DescendantOrSelf},
    {"following", Axis::Following},
    {"following-sibling", Axis::FollowingSibling},
    {"namespace", Axis::Namespace},
    {"parent", Axis::Parent},
    {"preceding", Axis::Preceding},
    {"preceding-sibling", Axis::PrecedingSibling},
    {"self", Axis::Self},
};

// These names followed by "(" are node tests and not calls; parsePath and parseNodeTest both rely
// on this to tell the two apart.
bool isNodeType(std::string_view name) {
    return name == "node" || name == "text" || name == "comment" ||
           name == "processing-instruction";
}

ExprPtr make(Op op) {
    ExprPtr expr(new Expr);
    expr->op = op;
    return expr;
}

ExprPtr binary(Op op, ExprPtr left, ExprPtr right) {
    ExprPtr expr = make(op);
    expr->left = std::move(left);
    expr->right = std::move(right);
    return expr;
}

Step nodeStep(Axis axis) {
    Step step;
    step.axis = axis;
    step.test = Test::Node;
    return step;
}

class Parser {
public:
    // Only a view and a reference are kept, so the text and the resolver must outlive the parser.
    Parser(std::string_view text, const PrefixResolver& resolve) : text_(text), resolve_(resolve) {}

    ExprPtr parse() {
        ExprPtr expr = parseOr();
        skip();
        // Whatever no rule consumed is an error: in "a b" the path ends after "a" and the "b" is
        // left over.
        if (at_ != text_.size()) throw ParseError{XML_XPATH_EXPR_ERROR};
        return expr;
    }

private:
    // Looking past the end gives '\0', so callers need no bounds check. A NUL inside the text
    // looks the same here, but parse() compares at_ with the size and so does not take it for the
    // end.
    char peek(size_t ahead = 0) const {
        return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
    }
    void skip() {
        while (isBlank(peek())) ++at_;
    }
    // Blanks stay skipped even when the character does not match; nothing else is consumed then.
    bool take(char c) {
        skip();
        if (peek() != c) return false;
        ++at_;
        return true;
    }
    // An operator name at the current place, followed by no name character.
    bool takeWord(const char* word) {
        skip();
        const size_t length = std::strlen(word);
        // The name character check keeps "or" from matching the start of "order". It also refuses
        // "or-1", since "-" may continue a name.
        if (text_.compare(at_, length, word) != 0 || isNameChar(peek(length))) return false;
        at_ += length;
        return true;
    }
    // Looks ahead without moving at_, so the caller must advance by the length of the result. An
    // empty view means no name starts there.
    std::string_view ncNameAt(size_t from) const {
        size_t end = from;
        if (end >= text_.size() || !isNameStart(text_[end])) return std::string_view();
        while (end < text_.size() && isNameChar(text_[end])) ++end;
        return text_.substr(from, end - from);
    }
    size_t blanksFrom(size_t from) const {
        while (from < text_.size() && isBlank(text_[from])) ++from;
        return from;
    }

    // Operators in a row nest as deep as they are many when evaluated.
    ExprPtr join(Op op, ExprPtr left, ExprPtr right) {
        // The count never goes down, unlike depth_, because a chain such as 1+1+1 builds a tree
        // that leans ever deeper to the left without the parser recursing.
        if (++operators_ > kMaxOperators) throw ParseError{kRecursionLimitExceeded};
        return binary(op, std::move(left), std::move(right));
    }

    // Holds one level of depth for the life of a scope. The outermost parseOr takes the first
    // level, so "1" may stand in 149 pairs of parentheses but not in 150. If the constructor
    // throws, the destructor does not run and the count stays raised, but that throw also ends the
    // parse.
    struct Nesting {
        explicit Nesting(size_t& depth) : depth_(depth) {
            if (++depth_ > kMaxDepth) throw ParseError{kRecursionLimitExceeded};
        }
        ~Nesting() { --depth_; }
        size_t& depth_;
    };

    // The loosest level, and the one that parentheses, predicates and arguments come back to, so
    // the nesting level is taken here. "a or b and c" becomes Or(a, And(b, c)), because parseAnd
    // has read both of its operands before "or" is looked for again.
    ExprPtr parseOr() {
        const Nesting nesting(depth_);
        ExprPtr left = parseAnd();
        while (takeWord("or")) left = join(Op::Or, std::move(left), parseAnd());
        return left;
    }
    ExprPtr parseAnd() {
        ExprPtr left = parseEquality();
        while (takeWord("and")) left = join(Op::And, std::move(left), parseEquality());
        return left;
    }
    ExprPtr parseEquality() {
        ExprPtr left = parseRelational();
        // Looping, with the tree so far as the left operand, makes operators group to the left: "a
        // = b = c" is read as (a = b) = c. The levels below work the same way.
        for (;;) {
            skip();
            if (peek() == '=') {
                ++at_;
                left = join(Op::Equal, std::move(left), parseRelational());
            } else if (peek() == '!' && peek(1) == '=') {
                at_ += 2;
                left = join(Op::NotEqual, std::move(left), parseRelational());
            } else {
                return left;
            }
        }
    }
    ExprPtr parseRelational() {
        ExprPtr left = parseAdditive();
        for (;;) {
            skip();
            Op op;
            if (peek() == '<') {
                op = peek(1) == '=' ? Op::LessEqual : Op::Less;
            } else if (peek() == '>') {
                op = peek(1) == '=' ? Op::GreaterEqual : Op::Greater;
            } else {
                return left;
            }
            // The two-character operators were recognised by peeking only, so the position moves
            // here by the length of the one chosen.
            at_ += op == Op::LessEqual || op == Op::GreaterEqual ? 2 : 1;
            left = join(op, std::move(left), parseAdditive());
        }
    }
    ExprPtr parseAdditive() {
        ExprPtr left = parseMultiplicative();
        for (;;) {
            skip();
            if (peek() == '+') {
                ++at_;
                left = join(Op::Add, std::move(left), parseMultiplicative());
            } else if (peek() == '-') {
                ++at_;
                left = join(Op::Subtract, std::move(left), parseMultiplicative());
            } else {
                return left;
            }
        }
    }
    ExprPtr parseMultiplicative() {
        ExprPtr left = parseUnary();
        for (;;) {
            skip();
            // A "*" here follows a complete operand, so it must multiply; where an operand is
            // expected, parseNodeTest takes it as a wildcard. "* * *" is thus a product of two
            // wildcard paths. The same goes for words: in "div div div" only the middle one is an
            // operator.
            if (peek() == '*') {
                ++at_;
                left = join(Op::Multiply, std::move(left), parseUnary());
            } else if (takeWord("div")) {
                left = join(Op::Divide, std::move(left), parseUnary());
            } else if (takeWord("mod")) {
                left = join(Op::Modulo, std::move(left), parseUnary());
            } else {
                return left;
            }
        }
    }
    // Union binds tighter than the minus sign, so "-a|b" negates the whole union. Each sign
    // recurses and takes its own nesting level, which bounds a long run of them.
    ExprPtr parseUnary() {
        skip();
        if (peek() == '-') {
            ++at_;
            const Nesting nesting(depth_);
            ExprPtr expr = make(Op::Negate);
            expr->left = parseUnary();
            return expr;
        }
        return parseUnion();
    }
    // The operands are not checked to be node sets here, so "1|2" parses.
    ExprPtr parseUnion() {
        ExprPtr left = parsePath();
        while (take('|')) left = join(Op::Union, std::move(left), parsePath());
        return left;
    }

    // Chooses between a location path and a primary expression with optional predicates and steps,
    // by looking ahead without consuming anything.
    ExprPtr parsePath() {
        skip();
        const char c = peek();
        if (c == '$') {
            ++at_;
            std::string_view name = ncNameAt(at_);
            if (name.empty()) throw ParseError{XML_XPATH_VARIABLE_REF_ERROR};
            at_ += name.size();
            // An unbound prefix is reported ahead of the unknown variable, so "$p:x" gives a
            // different error depending on whether p resolves.
            if (peek() == ':') {
                if (!resolve_(name)) throw ParseError{XML_XPATH_UNDEF_PREFIX_ERROR};
            }
            // No variables are ever bound.
            throw ParseError{XML_XPATH_UNDEF_VARIABLE_ERROR};
        }
        // A "." counts as the start of a number only before a digit: ".5" is a number, while "."
        // and ".." are steps.
        bool filter =
            c == '(' || c == '"' || c == '\'' || isDigit(c) || (c == '.' && isDigit(peek(1)));
        // A name, optionally prefixed, is a call when "(" follows, blanks allowed. "count(a)" is
        // therefore a filter, "text()" is a node test, and "child::text()" is a path because its
        // first name is followed by "::".
        if (!filter && isNameStart(c)) {
            std::string_view name = ncNameAt(at_);
            size_t after = at_ + name.size();
            if (after < text_.size() && text_[after] == ':' && isNameStart(peek(name.size() + 1)))
                after += 1 + ncNameAt(after + 1).size();
            after = blanksFrom(after);
            filter = after < text_.size() && text_[after] == '(' && !isNodeType(name);
        }
        if (!filter) return parseLocationPath();

        ExprPtr primary = parsePrimary();
        ExprPtr path = make(Op::Path);
        path->start = Start::Filter;
        skip();
        while (peek() == '[') path->filterPredicates.push_back(parsePredicate());
        skip();
        if (peek() == '/') parseRelative(*path);
        // A bare primary is returned without a Path around it. givesNumber looks only at the
        // outermost operation, so a wrapped "(1)" or "last()" in a predicate would no longer be
        // seen as a number.
        if (path->filterPredicates.empty() && path->steps.empty()) return primary;
        path->filter = std::move(primary);
        return path;
    }

    ExprPtr parsePrimary() {
        skip();
        const char c = peek();
        if (c == '(') {
            ++at_;
            // Parentheses leave no node of their own; the grouping survives only in the shape of
            // the tree.
            ExprPtr inner = parseOr();
            if (!take(')')) throw ParseError{XML_XPATH_EXPR_ERROR};
            return inner;
        }
        if (c == '"' || c == '\'') {
            ExprPtr literal = make(Op::Literal);
            literal->text = parseLiteral();
            return literal;
        }
        if (isDigit(c) || c == '.') return parseNumber();
        return parseCall();
    }

    // Expects at_ on the opening quote. There are no escapes: the text runs to the next quote of
    // the same kind, so "it's" fits between double quotes.
    std::string parseLiteral() {
        const char quote = peek();
        const size_t close = text_.find(quote, at_ + 1);
        if (close == std::string_view::npos) throw ParseError{XML_XPATH_UNFINISHED_LITERAL_ERROR};
        std::string literal(text_.substr(at_ + 1, close - at_ - 1));
        at_ = close + 1;
        return literal;
    }

    // Summed up digit by digit as libxml2 does, for the very same double.
    ExprPtr parseNumber() {
        double value = 0;
        bool digits = false;
        while (isDigit(peek())) {
            value = value * 10 + (peek() - '0');
            digits = true;
            ++at_;
        }
        if (peek() == '.') {
            ++at_;
            if (!isDigit(peek()) && !digits) throw ParseError{XML_XPATH_NUMBER_ERROR};
            int places = 0;
            // Leading zeros count as places but not towards the digit limit. For "1.0025" they
            // give places 2, then the digits give fraction 25 and places 4, and 25 / 10^4 is added
            // to 1.
            while (peek() == '0') {
                ++places;
                ++at_;
            }
            // Digits beyond this limit are skipped below without rounding.
            const int most = places + kMaxFractionDigits;
            double fraction = 0;
            while (isDigit(peek()) && places < most) {
                fraction = fraction * 10 + (peek() - '0');
                ++places;
                ++at_;
            }
            value += fraction / std::pow(10.0, places);
            while (isDigit(peek())) ++at_;
        }
        // The XPath 1.0 grammar has no exponents, yet one is read here: "1e3" gives 1000. With no
        // digits after the "e" the exponent stays 0 and the value is unchanged.
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            bool negative = false;
            if (peek() == '-') {
                negative = true;
                ++at_;
            } else if (peek() == '+') {
                ++at_;
            }
            int exponent = 0;
            while (isDigit(peek())) {
                // Growth stops once the exponent has seven digits, so it is at most 9999999 and
                // cannot overflow an int. Further digits are consumed but ignored.
                if (exponent < 1000000) exponent = exponent * 10 + (peek() - '0');
                ++at_;
            }
            value *= std::pow(10.0, negative ? -exponent : exponent);
        }
        ExprPtr number = make(Op::Number);
        number->number = value;
        return number;
    }

    ExprPtr parseCall() {
        std::string_view name = ncNameAt(at_);
        at_ += name.size();
        if (peek() == ':' && isNameStart(peek(1))) {
            // No function is known in any namespace.
            if (!resolve_(name)) throw ParseError{XML_XPATH_UNDEF_PREFIX_ERROR};
            throw ParseError{XML_XPATH_UNKNOWN_FUNC_ERROR};
        }
        const FunctionInfo* info = nullptr;
        for (const FunctionInfo& known : kFunctions) {
            if (name == known.name) info = &known;
        }
        if (info == nullptr) throw ParseError{XML_XPATH_UNKNOWN_FUNC_ERROR};
        ExprPtr call = make(Op::Call);
        call->function = info->function;
        // The result can be ignored, as parsePath only leads here with a name after seeing the "("
        // that follows it.
        take('(');
        skip();
        // An empty list is accepted only straight after "(". After a comma parseOr must find an
        // argument, so "concat(a,)" is refused.
        if (peek() == ')') {
            ++at_;
        } else {
            for (;;) {
                call->arguments.push_back(parseOr());
                skip();
                if (peek() == ')') {
                    ++at_;
                    break;
                }
                if (peek() != ',') throw ParseError{XML_XPATH_EXPR_ERROR};
                ++at_;
            }
        }
        // Checked last, so a syntax error inside an argument is reported before a wrong count.
        // "substring('a')" has one argument where two are needed and fails here.
        const int count = static_cast<int>(call->arguments.size());
        if (count < info->least || (info->most >= 0 && count > info->most))
            throw ParseError{XML_XPATH_INVALID_ARITY};
        return call;
    }

    // The caller must have seen the "[" at the current position, as it is stepped over unchecked.
    ExprPtr parsePredicate() {
        ++at_;  // '['
        ExprPtr predicate = parseOr();
        if (!take(']')) throw ParseError{XML_XPATH_INVALID_PREDICATE_ERROR};
        return predicate;
    }

    // As libxml2 reads them: after "/" a step follows only when an ASCII
    // letter, "_", ".", "@" or "*" comes next.
    ExprPtr parseLocationPath() {
        ExprPtr path = make(Op::Path);
        skip();
        if (peek() != '/') {
            parseRelative(*path);
            return path;
        }
        // A lone "/" ends up as a path from the root with no steps.
        path->start = Start::Root;
        while (peek() == '/') {
            if (peek(1) == '/') {
                at_ += 2;
                path->steps.push_back(nodeStep(Axis::DescendantOrSelf));
                parseRelative(*path);
            } else {
                ++at_;
                skip();
                const char c = peek();
                if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.' ||
                    c == '@' || c == '*')
                    parseRelative(*path);
            }
        }
        return path;
    }

    // The steps of a relative path, which may itself begin with "/" or "//".
    void parseRelative(Expr& path) {
        skip();
        if (peek() == '/' && peek(1) == '/') {
            at_ += 2;
            path.steps.push_back(nodeStep(Axis::DescendantOrSelf));
        } else if (peek() == '/') {
            ++at_;
        }
        for (;;) {
            // Steps share the limit with nesting. At the top level depth_ is 1, so a plain path
            // may have 149 steps: before the 150th the sum is 1 + 149 + 1 = 151.
            if (depth_ + path.steps.size() + 1 > kMaxDepth)
                throw ParseError{kRecursionLimitExceeded};
            // The step arrives with its predicates read, so its positional flag is final when
            // addStep tests it. A trailing "/" fails here, since a step must follow.
            addStep(path, parseStep());
            skip();
            if (peek() != '/') return;
            ++at_;
            if (peek() == '/') {
                ++at_;
                path.steps.push_back(nodeStep(Axis::DescendantOrSelf));
            }
        }
    }

    // "//name[...]" walks the descendants at once, unless a predicate counts
    // positions among the children of each.
    static void addStep(Expr& path, Step step) {
        // "//a[@b]" becomes the single step descendant::a[@b]. "//a[1]" must stay two steps,
        // because it selects the first "a" child of each node and not the first of all
        // descendants.
        if (step.axis == Axis::Child && !step.positional && !path.steps.empty()) {
            const Step& last = path.steps.back();
            if (last.axis == Axis::DescendantOrSelf && last.test == Test::Node &&
                last.predicates.empty()) {
                path.steps.back() = std::move(step);
                // Set after the move, which overwrites the whole previous step, axis included.
                path.steps.back().axis = Axis::Descendant;
                return;
            }
        }
        path.steps.push_back(std::move(step));
    }

    Step parseStep() {
        skip();
        // The abbreviated steps return at once and so take no predicates: "..[1]" leaves the "["
        // unread and is refused.
        if (peek() == '.') {
            const bool parent = peek(1) == '.';
            at_ += parent ? 2 : 1;
            return nodeStep(parent ? Axis::Parent : Axis::Self);
        }
        Step step;
        if (peek() == '@') {
            ++at_;
            step.axis = Axis::Attribute;
        } else {
            std::string_view name = ncNameAt(at_);
            const size_t after = blanksFrom(at_ + name.size());
            // The name is an axis only when "::" follows, blanks allowed. Otherwise at_ has not
            // moved, the axis keeps its default of Child, and parseNodeTest reads the same name
            // again.
            if (!name.empty() && text_.compare(after, 2, "::") == 0) {
                bool known = false;
                for (const AxisName& axis : kAxes) {
                    if (name == axis.name) {
                        step.axis = axis.axis;
                        known = true;
                    }
                }
                if (!known) throw ParseError{XML_XPATH_EXPR_ERROR};
                at_ = after + 2;
            }
        }
        parseNodeTest(step);
        skip();
        while (peek() == '[') {
            step.predicates.push_back(parsePredicate());
            // The flag is only ever raised, so one positional predicate among several is enough to
            // keep the step apart.
            if (dependsOnPosition(*step.predicates.back())) step.positional = true;
            skip();
        }
        return step;
    }

    void parseNodeTest(Step& step) {
        skip();
        if (peek() == '*') {
            ++at_;
            step.test = Test::Any;
            return;
        }
        std::string_view name = ncNameAt(at_);
        if (name.empty()) throw ParseError{XML_XPATH_EXPR_ERROR};
        at_ += name.size();
        const size_t after = blanksFrom(at_);
        if (after < text_.size() && text_[after] == '(') {
            // Only node types may be followed by "(" here, so a function call as a later step, as
            // in "a/count(b)", is an error.
            if (!isNodeType(name)) throw ParseError{XML_XPATH_EXPR_ERROR};
            at_ = after + 1;
            skip();
            if (name == "processing-instruction") {
                step.test = Test::Instruction;
                if (peek() != ')') {
                    if (peek() != '"' && peek() != '\'')
                        throw ParseError{XML_XPATH_START_LITERAL_ERROR};
                    step.local = parseLiteral();
                }
            } else {
                step.test = name == "node"   ? Test::Node
                            : name == "text" ? Test::Text
                                             : Test::Comment;
            }
            if (!take(')')) throw ParseError{XML_XPATH_UNCLOSED_ERROR};
            return;
        }
        // No blanks are skipped around the colon, so the prefix and the local part must touch it.
        if (peek() == ':' && (peek(1) == '*' || isNameStart(peek(1)))) {
            const std::optional<std::string_view> uri = resolve_(name);
            if (!uri) throw ParseError{XML_XPATH_UNDEF_PREFIX_ERROR};
            // The URI is copied, so the tree needs neither the resolver nor its view later on. A
            // name without a prefix leaves uri empty.
            step.uri = std::string(*uri);
            ++at_;
            if (peek() == '*') {
                ++at_;
                step.test = Test::AnyInNamespace;
                return;
            }
            name = ncNameAt(at_);
            at_ += name.size();
        }
        step.test = Test::Name;
        step.local = std::string(name);
    }

    std::string_view text_;
    const PrefixResolver& resolve_;
    // Byte offset of the next unread character. It never passes text_.size(), which the compare
    // and substr calls rely on, as they throw beyond that.
    size_t at_ = 0;
    size_t depth_ = 0;
    size_t operators_ = 0;
};

}  // namespace

// Judges by the outermost operation alone: "count(a)" gives a number, while "count(a) = 1" does
// not.
bool givesNumber(const Expr& expr) noexcept {
    switch (expr.op) {
    case Op::Add:
    case Op::Subtract:
    case Op::Multiply:
    case Op::Divide:
    case Op::Modulo:
    case Op::Negate:
    case Op::Number: return true;
    case Op::Call:
        switch (expr.function) {
        case Function::Last:
        case Function::Position:
        case Function::Count:
        case Function::StringLength:
        case Function::Number:
        case Function::Sum:
        case Function::Floor:
        case Function::Ceiling:
        case Function::Round: return true;
        default: return false;
        }
    default: return false;
    }
}

namespace {

// Searches the whole tree, nested predicates included, although a position() in there refers to
// the inner context. For "b[position()=1]" as a predicate it therefore says yes; in addStep that
// only means that two steps are kept.
bool mentionsPosition(const Expr& expr) noexcept {
    if (expr.op == Op::Call &&
        (expr.function == Function::Last || expr.function == Function::Position))
        return true;
    if ((expr.left && mentionsPosition(*expr.left)) ||
        (expr.right && mentionsPosition(*expr.right)) ||
        (expr.filter && mentionsPosition(*expr.filter)))
        return true;
    for (const ExprPtr& argument : expr.arguments) {
        if (mentionsPosition(*argument)) return true;
    }
    for (const ExprPtr& predicate : expr.filterPredicates) {
        if (mentionsPosition(*predicate)) return true;
    }
    for (const Step& step : expr.steps) {
        for (const ExprPtr& predicate : step.predicates) {
            if (mentionsPosition(*predicate)) return true;
        }
    }
    return false;
}

}  // namespace

// As predicates, "2" and "position() < 3" both qualify, the first by its type and the second by
// the call inside it; "@b = 'x'" does not.
bool dependsOnPosition(const Expr& expr) noexcept {
    return givesNumber(expr) || mentionsPosition(expr);
}

// Only ParseError is caught, so std::bad_alloc and anything the resolver throws reach the caller.
// Nodes built before a failure are freed as their owning pointers unwind. Empty text is an error
// as well, since a step must have a name.
ExprPtr parseExpression(std::string_view text, const PrefixResolver& resolve, long& error) {
    error = 0;
    try {
        Parser parser(text, resolve);
        return parser.parse();
    } catch (const ParseError& failure) {
        error = failure.code;
        return nullptr;
    }
}

}  // namespace xpath
}  // namespace engine
}  // namespace zorvik
