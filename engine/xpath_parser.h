// XPath 1.0 expressions read into a tree of operations, with the errors
// libxml2 reports for text it refuses. Prefixes are resolved while reading.
#ifndef ZORVIK_ENGINE_XPATH_PARSER_H
#define ZORVIK_ENGINE_XPATH_PARSER_H

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/xpath_axes.h"

namespace zorvik {
namespace engine {
namespace xpath {

enum class Function {
    Last,
    Position,
    Count,
    Id,
    LocalName,
    NamespaceUri,
    Name,
    String,
    Concat,
    StartsWith,
    Contains,
    SubstringBefore,
    SubstringAfter,
    Substring,
    StringLength,
    NormalizeSpace,
    Translate,
    Boolean,
    Not,
    True,
    False,
    Lang,
    Number,
    Sum,
    Floor,
    Ceiling,
    Round,
};

enum class Op {
    Or,
    And,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Add,
    Subtract,
    Multiply,
    Divide,
    Modulo,
    Negate,
    Union,
    Literal,
    Number,
    Call,
    Path,
};

enum class Test { Name, AnyInNamespace, Any, Node, Text, Comment, Instruction };

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Step {
    Axis axis = Axis::Child;
    Test test = Test::Node;
    std::string local;  // Name; Instruction: the target, empty for any
    std::string uri;    // Name, AnyInNamespace: empty for none
    std::vector<ExprPtr> predicates;
    bool positional = false;  // a predicate may depend on position or size
};

enum class Start { Context, Root, Filter };

struct Expr {
    Op op = Op::Literal;
    ExprPtr left, right;  // operands; Negate has left only
    std::string text;     // Literal
    double number = 0;    // Number
    Function function = Function::True;
    std::vector<ExprPtr> arguments;  // Call
    // Path: where it starts, the filtered expression and its predicates, the steps.
    Start start = Start::Context;
    ExprPtr filter;
    std::vector<ExprPtr> filterPredicates;
    std::vector<Step> steps;
};

// The URI a prefix of the expression stands for, or null when it is unbound.
using PrefixResolver = std::function<std::optional<std::string_view>(std::string_view prefix)>;

// Null with a libxml2 error number when the text is no expression; throws
// std::bad_alloc.
ExprPtr parseExpression(std::string_view text, const PrefixResolver& resolve, long& error);

// Whether an expression gives a number (as a predicate it then selects by
// position); the type of every other expression is known to be another.
bool givesNumber(const Expr& expr) noexcept;
// Whether it gives a number or asks for the position or size anywhere.
bool dependsOnPosition(const Expr& expr) noexcept;

}  // namespace xpath
}  // namespace engine
}  // namespace zorvik

#endif
