// The tool's {"compiled": node}: the node read into a model expression,
// typed against the declared names and evaluated by the compiler.
#include "corvane_python/tests/testing_compiled_tree.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_ast/operators.h"
#include "corvane_python/tests/testing_eval_tree.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/typing_context.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/namespaces/decision_var_namespace.h"
#include "support/internal_error.h"

namespace corvane::python::testing_compiled {
namespace {

using json = nlohmann::json;
using ast::LExpr;

// Reports bad input, as opposed to InternalError for the tool's own failures. Being noreturn, it
// can end a function that returns a value.
[[noreturn]] void unreadable(const std::string& message) { throw testing_eval::ToolInputError(message); }

template <class P>
LExpr node_of(P payload) {
  return LExpr(ast::Expr::make(std::move(payload)), {});
}

// The result refers into `node`, so it is valid only as long as the node is.
const json& field(const json& node, const char* name) {
  auto it = node.find(name);
  if (it == node.end()) unreadable(std::string("missing field \"") + name + "\" in " + node.dump());
  return *it;
}

std::string text_field(const json& node, const char* name) {
  const json& v = field(node, name);
  if (!v.is_string()) unreadable(std::string("field \"") + name + "\" must be a string in " + node.dump());
  return v.get<std::string>();
}

// The names of the enclosing lambdas, innermost last.
using Scope = std::vector<std::string>;

// Declared ahead because reading is recursive: operation and lambda call back into read for their
// children, sharing one scope.
LExpr read(const json& node, Scope& scope);

// Reads exactly `count` operands, left to right, so callers can index the result without checking.
// The node must have an "op", which the error message quotes.
std::vector<LExpr> operands(const json& node, Scope& scope, std::size_t count) {
  const json& args = field(node, "args");
  if (!args.is_array() || args.size() != count)
    unreadable("\"" + text_field(node, "op") + "\" takes " + std::to_string(count) + " operands: " + node.dump());
  std::vector<LExpr> out;
  for (const json& a : args) out.push_back(read(a, scope));
  return out;
}

// Turns a name into a bound variable when an enclosing lambda declares it, else into a free one.
// The index counts lambdas outwards from the innermost: in scope {"x", "y"}, "y" gets 0 and "x"
// gets 1. Searching from the end lets an inner lambda hide an outer one of the same name.
LExpr variable(const std::string& name, const Scope& scope) {
  for (std::size_t k = scope.size(); k-- > 0;) {
    if (scope[k] == name)
      return node_of(ast::node::BVar{ast::BoundVar{scope.size() - 1 - k, 0}, ast::LaTeXMetadata{}});
  }
  return node_of(ast::node::FVar{Symbol::intern(name), ast::LaTeXMetadata{}});
}

LExpr lambda(const json& node, Scope& scope) {
  const std::string name = text_field(node, "lam");
  // The name is visible in the body only. In an "apply" of a lambda over "i" to {"var": "i"}, the
  // second "i" is free. If reading the body throws, the pop is skipped, but the whole read ends
  // with it and the scope is discarded.
  scope.push_back(name);
  LExpr body = read(field(node, "body"), scope);
  scope.pop_back();
  const ast::LPattern pattern(
      ast::Pattern::bvar(0, ast::Located<ast::IrrelevantName>(ast::IrrelevantName{Symbol::intern(name)})));
  // Every lambda takes a static integer; the node has no way to ask for another parameter type.
  const ast::LType integers(typing::scalar(ast::Stage::Static, ast::ScalarKind::Integer), {});
  return node_of(ast::node::Lam{pattern, integers, std::move(body), ast::LaTeXMetadata{}});
}

// Looks the name up in the comparisons, then the logical operators, then "not" and "apply". The
// operand count is checked only after the name has matched, so an unknown name is reported as such
// whatever its operands.
LExpr operation(const json& node, Scope& scope) {
  const std::string op = text_field(node, "op");
  static const std::pair<const char*, ast::ComparisonOp> comparisons[] = {
      {"eql", ast::ComparisonOp::Eql}, {"neq", ast::ComparisonOp::Neq}, {"leq", ast::ComparisonOp::Leq},
      {"geq", ast::ComparisonOp::Geq}, {"lt", ast::ComparisonOp::Lt},   {"gt", ast::ComparisonOp::Gt},
  };
  for (const auto& [name, kind] : comparisons) {
    if (op != name) continue;
    auto v = operands(node, scope, 2);
    return node_of(ast::node::OverloadedComparison{ast::Comparison{
        ast::Located<ast::ComparisonOp>(kind), std::move(v[0]), std::move(v[1]), ast::LaTeXMetadata{}}});
  }
  static const std::pair<const char*, ast::BinaryLogicalOp> logical[] = {
      {"and", ast::BinaryLogicalOp::And},
      {"or", ast::BinaryLogicalOp::Or},
      {"xor", ast::BinaryLogicalOp::Xor},
      {"diff", ast::BinaryLogicalOp::Diff},
  };
  for (const auto& [name, kind] : logical) {
    if (op != name) continue;
    auto v = operands(node, scope, 2);
    return node_of(ast::node::OverloadedBinaryLogical{ast::Located<ast::BinaryLogicalOp>(kind), std::move(v[0]),
                                                      std::move(v[1]), ast::LaTeXMetadata{}});
  }
  if (op == "not") {
    auto v = operands(node, scope, 1);
    return node_of(ast::node::OverloadedUnaryLogical{ast::Located<ast::UnaryLogicalOp>(ast::UnaryLogicalOp::Not),
                                                     std::move(v[0]), ast::LaTeXMetadata{}});
  }
  // The first operand is the function and the second its argument.
  if (op == "apply") {
    auto v = operands(node, scope, 2);
    return node_of(ast::node::App{std::move(v[0]), std::move(v[1]), ast::LaTeXMetadata{}});
  }
  unreadable("unknown compiled operation " + node.dump());
}

// The keys are tried in this order and the first one present decides: a node with both "op" and
// "int" is read as an operation, and its "int" is ignored.
LExpr read(const json& node, Scope& scope) {
  if (!node.is_object()) unreadable("a node is an object, got " + node.dump());
  if (node.contains("op")) return operation(node, scope);
  if (node.contains("lam")) return lambda(node, scope);
  if (node.contains("var")) return variable(text_field(node, "var"), scope);
  if (node.contains("int")) {
    const json& v = node["int"];
    // Refuses 2.0 and true as well as strings, since JSON floats and booleans are not integers
    // here.
    if (!v.is_number_integer()) unreadable("\"int\" holds an integer: " + node.dump());
    return node_of(ast::node::Literal{ast::Located<ast::Literal>(ast::Literal::integer(v.get<std::int64_t>()), {}),
                                      ast::LaTeXMetadata{}});
  }
  unreadable("unknown compiled node " + node.dump());
}

// The declared names: a scalar continuous decision variable "z".
struct Declarations {
  // The typing table and the compiler's namespace must declare the same names: the first serves
  // inference, the second evaluation. A new variable has to be added to both.
  typing::TypingContext::FreeVarTypes types;
  compiler::CompilerPtr compiler = std::make_shared<compiler::Compiler>();

  Declarations() {
    types.insert_or_assign(Symbol::intern("z"), typing::scalar(ast::Stage::Dynamic, ast::ScalarKind::Float));
    const compiler::BoundValue lower{compiler::bound_value::Uniform{ast::Number(-1e300)}};
    const compiler::BoundValue upper{compiler::bound_value::Uniform{ast::Number(1e300)}};
    // The empty shape makes "z" a scalar, matching its scalar type above.
    auto r = compiler->dvar_namespace.register_variable(Symbol::intern("z"), compiler::DecisionVarDomain::shape({}),
                                                        model::DecisionVarKind::Continuous, lower, upper, nullptr,
                                                        std::nullopt);
    // No input node can cause this, so it is not reported as a ToolInputError.
    if (!r.ok()) throw InternalError("the tool's decision variable was refused");
  }
};

// Lambda values hold their compiler weakly: it lives as long as the process.
const Declarations& declarations() {
  // Built once, on the first call, and deliberately not deleted; every evaluation shares this one
  // compiler.
  static const Declarations* d = new Declarations();
  return *d;
}

}  // namespace

// Reads the node, infers its type and evaluates the typed expression, in that order, because
// evaluation takes what inference returns. A node that cannot be read or typed throws
// ToolInputError, while the outcome of evaluation comes back in the EvalResult.
compiler::EvalResult<compiler::EvalValue> eval_compiled(const json& node) {
  Scope scope;
  const LExpr user = read(node, scope);
  const Declarations& d = declarations();
  typing::TypingContext cx(d.types, typing::TypingContext::CategoryLabels{});
  auto typed = cx.infer(user);
  if (!typed.ok()) unreadable("the compiled node does not type: " + typed.error().error.message());
  return compiler::eval_expr(*d.compiler, typed.value());
}

}  // namespace corvane::python::testing_compiled
