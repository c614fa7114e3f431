// The evaluation test tool: reads a JSON operation tree, builds the data
// and the evidence records its nodes name, calls the evaluators directly
// and writes the result back as JSON.
//
// Nodes are objects. Data: {"int": n}, {"float": x | "nan" | "inf" |
// "-inf"}, {"bool": b}, {"str": s}, {"tuple": [nodes]}, {"tensor": [nodes],
// "shape": [dims]} (row-major), {"jagged": nested lists of nodes}, {"set":
// [nodes]} (a set over a one-axis array), {"dict": [[key, node], ...]} (a key is an integer, a string or a
// list of them), {"slice": [start, stop, step]} (each a node or null),
// {"error": message} (an Error value), {"var": name} and {"lam": name,
// "body": node} (a lambda applied by evaluating its body with the parameter
// bound), {"compiled": node} (a model expression the compiler evaluates,
// see testing_compiled_tree.h). Operations: {"op": name, "args": [nodes], "case": evidence}:
// the binary and unary numeric operators, the comparisons, the logical
// operators (the right operand evaluated only when asked for), "not",
// "range", "to_set", "unique", "reduce" (the monoid reducer over a set),
// "fold" (over a value read as a set), "fold_tensor" (whole, or along
// "axes"), "subscript", "map", "filter", "roll", "apply" and "same" (value equality
// and equality of the hashes, as a pair of booleans).
#include "corvane_python/tests/testing_eval_tree.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "corvane_ast/builders.h"
#include "corvane_ast/operators.h"
#include "corvane_python/tests/testing_compiled_tree.h"
#include "corvane_typing/array_evidence.h"
#include "corvane_typing/binary_numeric_dict.h"
#include "corvane_typing/collection_evidence.h"
#include "corvane_typing/comparison_dict.h"
#include "corvane_typing/evidence.h"
#include "corvane_typing/fold_dict.h"
#include "corvane_typing/set_dict.h"
#include "corvane_typing/subscript_dict.h"
#include "corvane_typing/unary_numeric_dict.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/errors/value_print.h"
#include "corvane_zelqa_compiler/operations/binary_numeric.h"
#include "corvane_zelqa_compiler/operations/collection_map.h"
#include "corvane_zelqa_compiler/operations/comparison_eval.h"
#include "corvane_zelqa_compiler/operations/eval_context.h"
#include "corvane_zelqa_compiler/operations/folds.h"
#include "corvane_zelqa_compiler/operations/logical_eval.h"
#include "corvane_zelqa_compiler/operations/monoid_reduce.h"
#include "corvane_zelqa_compiler/operations/ranges.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/operations/subscript_eval.h"
#include "corvane_zelqa_compiler/operations/to_set.h"
#include "corvane_zelqa_compiler/operations/unary_numeric.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "corvane_zelqa_compiler/values/set_value.h"
#include "corvane_zelqa_compiler/values/value_equality.h"
#include "support/deep_stack.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::python::testing_eval {
namespace {

using json = nlohmann::json;
using compiler::EvalResult;
using compiler::EvalValue;
using compiler::ValueKind;
namespace bnd = typing::binary_numeric_dict;
namespace und = typing::unary_numeric_dict;
namespace lcd = typing::lowered_comparison_dict;
namespace sd = typing::set_dict;

// Elements written out per container; a longer one is cut and marked.
constexpr std::size_t kMaxOutputElements = 10000;
// C stack kept free while the tree is walked.
constexpr std::size_t kStackReserve = 256 * 1024;
// Stack asked for per level of input nesting; generous, since sanitizer
// builds have much larger frames.
constexpr std::size_t kStackPerInputLevel = 32 * 1024;

// The tool itself, on a stack deep enough for its input.
std::string eval_tree_text(std::string_view text);

// Reports a tree the tool cannot read, as opposed to an evaluation that fails, which travels as an
// EvalResult or an Error value. Being noreturn, it can end a function that otherwise returns a
// value.
[[noreturn]] void bad_input(const std::string& message) { throw ToolInputError(message); }

// The bindings of lambda parameters, innermost first; shared and immutable.
struct EnvNode {
  std::string name;
  EvalValue value;
  // Null ends the chain. Binding a parameter makes a new node in front of the old chain, so a
  // closure that captured the older chain still sees its own bindings.
  std::shared_ptr<const EnvNode> next;
};
using Env = std::shared_ptr<const EnvNode>;

// The input document, kept alive by every closure made from it.
using Doc = std::shared_ptr<const json>;

// The nesting depth of the text's arrays and objects, read without parsing,
// so that an over-deep input is refused before the parser recurses.
std::size_t nesting_depth(std::string_view text) {
  // Counts brackets outside string literals and keeps the greatest depth reached. For [{"a": "]"}]
  // the depth goes 1, 2, the quoted bracket is passed over, and the result is 2. The text need not
  // be valid JSON, since the parser judges that later.
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      // The character after a backslash is consumed without a look, so an escaped quote does not
      // end the string and an escaped backslash does not escape what follows it.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // The opening bracket is counted before the comparison, so a lone [] already has depth 1.
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Closers without an opener are ignored at depth 0, as the unsigned counter would otherwise
      // wrap to a huge value.
      --depth;
    }
  }
  return deepest;
}

// Looks a field up and names it in the error when it is absent. The reference returned points into
// the node, so it is good for as long as the document is.
const json& member(const json& node, const char* name) {
  auto it = node.find(name);
  if (it == node.end()) bad_input(std::string("missing field \"") + name + "\" in " + node.dump());
  return *it;
}

std::string string_field(const json& node, const char* name) {
  const json& v = member(node, name);
  if (!v.is_string()) bad_input(std::string("field \"") + name + "\" must be a string in " + node.dump());
  return v.get<std::string>();
}

std::int64_t integer_of(const json& v) {
  // The library counts unsigned numbers as integers too, and its parser stores non-negative ones
  // as unsigned. This branch therefore takes the negative numbers of a parsed text, and the next
  // one checks the rest against the signed range.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    // 9223372036854775807 still passes, while 9223372036854775808 is refused here before the cast
    // could turn it into a negative number.
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      bad_input("integer out of the 64-bit range: " + v.dump());
    return static_cast<std::int64_t>(u);
  }
  // Numbers written with a fraction or an exponent end here as well: 1.0 is not accepted where an
  // integer is wanted.
  bad_input("expected an integer, got " + v.dump());
}

double float_of(const json& v) {
  // Integers are accepted too, so {"float": 2} gives 2.0. The strings below stand for the values
  // that JSON numbers cannot express; number_json writes the same three names.
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    const auto s = v.get<std::string>();
    if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (s == "inf") return std::numeric_limits<double>::infinity();
    if (s == "-inf") return -std::numeric_limits<double>::infinity();
  }
  bad_input("expected a float, got " + v.dump());
}

std::string lower_name(std::string_view name) {
  std::string out(name);
  // Folds ASCII letters by hand, which keeps the result independent of the process locale.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

template <class Op, std::size_t N>
std::optional<Op> op_by_name(const std::array<std::string_view, N>& names, std::string_view wanted) {
  // The position in the name table is taken as the enumerator's value, so the table must list the
  // names in the order of the enum. The table's side is lowered and the wanted name is not: a tree
  // has to spell operations in lower case.
  for (std::size_t i = 0; i < N; ++i)
    if (lower_name(names[i]) == wanted) return static_cast<Op>(i);
  return std::nullopt;
}

// The cases written in JSON carry no types or array shapes. Evidence that asks for them gets a
// scalar type or a default-made spec from these three helpers, whatever the data looks like.
ast::LType scalar_type() { return ast::LType(ast::Type::make(ast::ty::Scalar{})); }
typing::TensorLikeSpec tensor_spec() { return typing::TensorLikeSpec::tensor(ast::TensorSpec{}); }
typing::TensorLikeSpec jagged_spec() { return typing::TensorLikeSpec::jagged(ast::JaggedSpec{}); }

// An evidence case is a level name or a list of level names, outermost
// first; missing inner levels are "scalar".
const json* case_level(const json* c, std::size_t level) {
  if (c == nullptr) return nullptr;
  // A bare name describes the outermost level, so "tensors" means tensors of scalars. With
  // ["tensor_scalar", "tensors"] level 0 is the first name, level 1 the second, and level 2 is
  // null, which level_name turns into "scalar".
  if (c->is_string()) return level == 0 ? c : nullptr;
  if (c->is_array()) return level < c->size() ? &(*c)[level] : nullptr;
  bad_input("an evidence case is a name or a list of names: " + c->dump());
}
std::string level_name(const json* c, std::size_t level) {
  const json* l = case_level(c, level);
  if (l == nullptr) return "scalar";
  if (!l->is_string()) bad_input("an evidence level is a name: " + l->dump());
  return l->get<std::string>();
}

// Builds the evidence from the outside in by recursion, one name per level, until a level is
// "scalar". An absent case is scalar at once, and names listed after a "scalar" are not read.
typing::BinaryNumericDict binary_numeric_case(const json* c, std::size_t level = 0) {
  const std::string name = level_name(c, level);
  if (name == "scalar") return typing::BinaryNumericDict(bnd::Scalar{});
  // The inner evidence is made before this level's own name is matched, so with two unknown names
  // in a list the innermost one is reported. The recursion ends because the levels past the end of
  // the list read as "scalar".
  typing::BinaryNumericDictBox inner(binary_numeric_case(c, level + 1));
  auto dict_level = [&] { return bnd::DictLevel{scalar_type(), scalar_type(), inner}; };
  if (name == "tensor_scalar") return typing::BinaryNumericDict(bnd::TensorLikeVsScalar{tensor_spec(), inner});
  if (name == "jagged_scalar") return typing::BinaryNumericDict(bnd::TensorLikeVsScalar{jagged_spec(), inner});
  if (name == "scalar_tensor") return typing::BinaryNumericDict(bnd::ScalarVsTensorLike{inner, tensor_spec()});
  if (name == "scalar_jagged") return typing::BinaryNumericDict(bnd::ScalarVsTensorLike{inner, jagged_spec()});
  if (name == "tensors") return typing::BinaryNumericDict(bnd::TensorLikeVsTensorLike{tensor_spec(), inner});
  if (name == "dict_scalar") return typing::BinaryNumericDict(bnd::TotalDictVsScalar{dict_level()});
  if (name == "scalar_dict") return typing::BinaryNumericDict(bnd::ScalarVsTotalDict{dict_level()});
  if (name == "partial_dict_scalar") return typing::BinaryNumericDict(bnd::PartialDictVsScalar{dict_level()});
  if (name == "scalar_partial_dict") return typing::BinaryNumericDict(bnd::ScalarVsPartialDict{dict_level()});
  if (name == "dicts") return typing::BinaryNumericDict(bnd::TotalDictVsTotalDict{dict_level()});
  bad_input("unknown binary numeric case \"" + name + "\"");
}

// Follows the same scheme as binary_numeric_case with one operand: ["tensor", "jagged"] becomes a
// Tensor over a Jagged over a Scalar. The scalar at the bottom is given the Float kind, even for
// integer data.
typing::UnaryNumericDict unary_numeric_case(const json* c, std::size_t level = 0) {
  const std::string name = level_name(c, level);
  if (name == "scalar") return typing::UnaryNumericDict(und::Scalar{ast::ScalarKind::Float});
  typing::UnaryNumericDictBox inner(unary_numeric_case(c, level + 1));
  if (name == "tensor") return typing::UnaryNumericDict(und::Tensor{tensor_spec(), inner});
  if (name == "jagged") return typing::UnaryNumericDict(und::Jagged{jagged_spec(), inner});
  bad_input("unknown unary numeric case \"" + name + "\"");
}

// Absent for "dynamic": the comparison is not decided.
std::optional<typing::LoweredComparisonDict> comparison_case(const json* c, std::size_t level = 0) {
  // An absent case reads as "scalar", so a tree that wants the undecided comparison has to ask for
  // "dynamic" by name.
  const std::string name = level_name(c, level);
  if (name == "dynamic" && level == 0) return std::nullopt;
  if (name == "scalar") return typing::LoweredComparisonDict(lcd::Scalar{ast::ScalarKind::Float});
  auto inner_case = comparison_case(c, level + 1);
  if (!inner_case) bad_input("\"dynamic\" is only the outermost comparison case");
  typing::EvidenceBox<typing::LoweredComparisonDict> inner(std::move(*inner_case));
  if (name == "scalar_tensor") return typing::LoweredComparisonDict(lcd::ScalarTensorLike{inner, tensor_spec()});
  if (name == "tensor_scalar") return typing::LoweredComparisonDict(lcd::TensorLikeScalar{tensor_spec(), inner});
  if (name == "tensors") return typing::LoweredComparisonDict(lcd::SameShapeTensorLike{tensor_spec(), inner});
  if (name == "set_scalar") return typing::LoweredComparisonDict(lcd::SetVsScalar{inner});
  if (name == "scalar_set") return typing::LoweredComparisonDict(lcd::ScalarVsSet{inner});
  if (name == "dict_scalar") return typing::LoweredComparisonDict(lcd::TotalDictVsScalar{scalar_type(), scalar_type(), inner});
  if (name == "scalar_dict") return typing::LoweredComparisonDict(lcd::ScalarVsTotalDict{scalar_type(), scalar_type(), inner});
  if (name == "partial_dict_scalar")
    return typing::LoweredComparisonDict(lcd::PartialDictVsScalar{scalar_type(), scalar_type(), inner});
  if (name == "scalar_partial_dict")
    return typing::LoweredComparisonDict(lcd::ScalarVsPartialDict{scalar_type(), scalar_type(), inner});
  if (name == "dicts") return typing::LoweredComparisonDict(lcd::TotalDictVsTotalDict{scalar_type(), scalar_type(), inner});
  bad_input("unknown comparison case \"" + name + "\"");
}

// "set", "natural", "tensor", "jagged", "dict" or {"product": [cases]}.
typing::SetDict set_case(const json& c) {
  if (c.is_object()) {
    const json& parts = member(c, "product");
    if (!parts.is_array()) bad_input("a product case lists its components: " + c.dump());
    std::vector<typing::SetDict> components;
    // Components may be products themselves. {"product": ["natural", "set"]} gives a Product of
    // FromNatural and Set, in the order written.
    for (const json& p : parts) components.push_back(set_case(p));
    return typing::SetDict(sd::Product{std::move(components)});
  }
  if (!c.is_string()) bad_input("unknown set case " + c.dump());
  const auto name = c.get<std::string>();
  if (name == "set") return typing::SetDict(sd::Set{});
  if (name == "natural") return typing::SetDict(sd::FromNatural{});
  if (name == "tensor") return typing::SetDict(sd::TensorLike{tensor_spec(), {}});
  if (name == "jagged") return typing::SetDict(sd::TensorLike{jagged_spec(), {}});
  if (name == "dict") return typing::SetDict(sd::Dict{});
  bad_input("unknown set case \"" + name + "\"");
}

// "tuple", "dict", or {"tensor" | "jagged": [axis entries], "element":
// bool}; an axis entry is "index", "set", "slice" or "all".
typing::SubscriptDict subscript_case(const json& c) {
  if (c.is_string()) {
    const auto name = c.get<std::string>();
    if (name == "tuple") return typing::SubscriptDict::tuple();
    if (name == "dict") return typing::SubscriptDict::dict();
    bad_input("unknown subscript case \"" + name + "\"");
  }
  if (!c.is_object()) bad_input("unknown subscript case " + c.dump());
  // The key present decides between the two array kinds, and "jagged" wins if both are there. With
  // neither, the lookup of "tensor" below reports the missing field.
  const bool jagged = c.contains("jagged");
  const json& entries = member(c, jagged ? "jagged" : "tensor");
  if (!entries.is_array()) bad_input("an array subscript case lists its axes: " + c.dump());
  std::vector<typing::AxisIndexDict> axes;
  for (const json& e : entries) {
    // One entry per axis, kept in order, since the position in the vector is the axis it
    // describes.
    const std::string name = e.is_string() ? e.get<std::string>() : std::string();
    if (name == "index") {
      axes.push_back(typing::AxisIndexDict::SingleIndex);
    } else if (name == "set") {
      axes.push_back(typing::AxisIndexDict::TakeImageAlongSet);
    } else if (name == "slice") {
      axes.push_back(typing::AxisIndexDict::TakeImageSlice);
    } else if (name == "all") {
      axes.push_back(typing::AxisIndexDict::TakeAll);
    } else {
      bad_input("unknown axis subscript " + e.dump());
    }
  }
  auto element = c.find("element");
  // Asks for the element itself rather than an image of the array. Anything but a literal true
  // counts as false: {"tensor": ["index", "index"], "element": true} gives IntoElement, and the
  // same case without "element" gives TakingImage.
  const bool into_element = element != c.end() && element->is_boolean() && element->get<bool>();
  using Kind = typing::ArraySubscriptDict::Kind;
  return typing::SubscriptDict{jagged ? typing::SubscriptDict::Kind::Jagged : typing::SubscriptDict::Kind::Tensor,
                               typing::ArraySubscriptDict{into_element ? Kind::IntoElement : Kind::TakingImage,
                                                          std::move(axes)}};
}

// "tensor", "jagged" or {"set": set case}.
typing::FunctorDict map_case(const json& c) {
  if (c.is_object()) return typing::FunctorDict{set_case(member(c, "set"))};
  // A JSON value compares unequal to a string when it holds another type, so numbers, lists and
  // null fall through to the error without a type check of their own.
  if (c == "tensor") return typing::FunctorDict{tensor_spec()};
  if (c == "jagged") return typing::FunctorDict{jagged_spec()};
  bad_input("unknown map case " + c.dump());
}

model::DictKey dict_key_of(const json& k) {
  auto prim = [](const json& c) {
    if (c.is_string()) return model::PrimValue::string(c.get<std::string>());
    return model::PrimValue::integer(integer_of(c));
  };
  // A list makes a tuple key even when it has one component, so [1] and 1 are different kinds of
  // key. Components must be strings or integers: a list inside a list is refused by integer_of.
  if (!k.is_array()) return model::DictKey::prim(prim(k));
  std::vector<model::PrimValue> components;
  for (const json& c : k) components.push_back(prim(c));
  return model::DictKey::tuple(std::move(components));
}

json prim_json(const model::PrimValue& p) {
  if (const auto* i = std::get_if<std::int64_t>(&p.v)) return json(*i);
  return json(std::get<std::string>(p.v));
}

// The reverse of dict_key_of: a primitive key is written bare and a tuple key as a list, so a key
// printed by the tool can be used in a new tree.
json dict_key_json(const model::DictKey& k) {
  if (const auto* p = std::get_if<model::PrimValue>(&k.v)) return prim_json(*p);
  json out = json::array();
  for (const auto& c : std::get<model::DictKey::Tuple>(k.v).components) out.push_back(prim_json(c));
  return out;
}

json number_json(const ast::Number& n) {
  if (n.is_integer()) return json{{"int", std::get<std::int64_t>(n.value())}};
  const double d = std::get<double>(n.value());
  // JSON has no notation for these values, and the library would write them as null. They become
  // the strings that float_of reads back.
  if (std::isnan(d)) return json{{"float", "nan"}};
  if (std::isinf(d)) return json{{"float", d > 0 ? "inf" : "-inf"}};
  return json{{"float", d}};
}

std::string failure_text(const compiler::CompileError& e) { return e.error.message(); }

// Declared early because the two classes need each other: the context keeps a reference to a Tool,
// and Tool::logical creates a context.
class Tool;

// The right operand of a logical operator, evaluated when the evaluator
// asks for it; the expression it is handed only names it.
class DeferredOperandContext final : public compiler::EvalContext {
 public:
  // The tool and the node are held by reference and must outlive the context. Tool::logical meets
  // this by making the context on its own stack, for the length of one evaluator call.
  DeferredOperandContext(const Tool& tool, const json& node, Env env) : tool_(tool), node_(node), env_(std::move(env)) {}
  EvalResult<EvalValue> eval_expr_traced(const ast::LExpr& expr) override;
  // The requested type is ignored, because nodes of the tree are evaluated without types.
  EvalResult<EvalValue> eval_expr_as_type(const ast::Type&, const ast::LExpr& expr) override {
    return eval_expr_traced(expr);
  }

 private:
  const Tool& tool_;
  const json& node_;
  Env env_;
};

// Walks the tree. A malformed node throws through bad_input, while a failing evaluation is
// returned as the error of an EvalResult, so callers can tell a wrong test from a wrong result.
class Tool {
 public:
  explicit Tool(Doc doc) : doc_(std::move(doc)) {}

  EvalResult<EvalValue> eval(const json& node, const Env& env) const {
    // Checked on every node, since eval recurses through its operands and through applied lambdas.
    // Exhaustion is thus reported as an input error while there is still stack to do so.
    if (stack_nearly_exhausted(kStackReserve)) bad_input("the tree is nested too deeply to evaluate");
    if (!node.is_object()) bad_input("a node is an object, got " + node.dump());
    // The first key found decides the node's kind, and "op" comes first. Each contains() also has
    // to precede the lookup with [], which on a const object requires the key to exist.
    if (node.contains("op")) return eval_op(node, env);
    if (node.contains("int")) return EvalValue::constant(ast::Number(integer_of(node["int"])));
    if (node.contains("float")) return EvalValue::constant(ast::Number(float_of(node["float"])));
    if (node.contains("bool")) {
      if (!node["bool"].is_boolean()) bad_input("\"bool\" holds true or false: " + node.dump());
      return EvalValue::boolean(node["bool"].get<bool>());
    }
    if (node.contains("str")) return EvalValue::string(string_field(node, "str"));
    // This is a successful result that holds an Error value, not a failed EvalResult. An operator
    // given such a node therefore receives the error as an operand instead of being skipped.
    if (node.contains("error"))
      return compiler::error_value(compiler::compile_error(compiler::CompilerError::impossible(string_field(node, "error"))));
    if (node.contains("var")) return lookup(string_field(node, "var"), env);
    if (node.contains("lam")) return lambda(node, env);
    if (node.contains("tuple")) return EvalValue::tuple(element_values(member(node, "tuple"), env));
    if (node.contains("tensor")) return tensor(node, env);
    if (node.contains("set"))
      return EvalValue::set(compiler::set::from_tensor(compiler::TensorValue::from_vec(element_values(member(node, "set"), env))));
    if (node.contains("dict")) return dict(node, env);
    if (node.contains("jagged")) return EvalValue::jagged(jagged(member(node, "jagged"), env));
    if (node.contains("slice")) return slice(node, env);
    // The environment is not handed over, so parameters bound by an enclosing "lam" of this tree
    // are not visible inside the compiled node.
    if (node.contains("compiled")) return testing_compiled::eval_compiled(member(node, "compiled"));
    bad_input("unknown node " + node.dump());
  }

 private:
  static EvalValue lookup(const std::string& name, const Env& env) {
    // The chain is searched from the innermost binding outwards, so a parameter hides an outer one
    // of the same name.
    for (const EnvNode* e = env.get(); e != nullptr; e = e->next.get())
      if (e->name == name) return e->value;
    bad_input("unbound variable \"" + name + "\"");
  }

  EvalValue lambda(const json& node, const Env& env) const {
    const std::string name = string_field(node, "lam");
    // Looking the body up here reports a missing one when the lambda is made, not at its first
    // application.
    const json* body = &member(node, "body");
    Doc doc = doc_;
    // The body is a raw pointer into the document, and the captured Doc keeps it valid when the
    // lambda outlives the Tool that made it. That is also why the closure builds a new Tool and
    // does not capture this one.
    auto closure = compiler::make_closure([doc, body, env, name](EvalValue argument) -> EvalValue {
      Env inner = std::make_shared<const EnvNode>(EnvNode{name, std::move(argument), env});
      auto r = Tool(doc).eval(*body, inner);
      // The closure has to return a plain value, so a failure in the body is wrapped as an Error
      // value.
      if (!r.ok()) return compiler::error_value(std::move(r).error());
      return std::move(r).value();
    });
    return EvalValue::lam(std::move(closure), Symbol::intern(name));
  }

  // Elements are evaluated now; a failing one is an Error value in place.
  std::vector<EvalValue> element_values(const json& list, const Env& env) const {
    if (!list.is_array()) bad_input("expected a list of nodes, got " + list.dump());
    std::vector<EvalValue> out;
    out.reserve(list.size());
    for (const json& item : list) {
      auto r = eval(item, env);
      // A failure does not stop the loop: the other elements are still evaluated and the list
      // keeps its length, which the shape check of a tensor relies on. Compare operands(), where
      // the first failure ends the operation.
      out.push_back(r.ok() ? std::move(r).value() : compiler::error_value(std::move(r).error()));
    }
    return out;
  }

  EvalValue tensor(const json& node, const Env& env) const {
    auto items = element_values(member(node, "tensor"), env);
    model::ArrayDims shape;
    if (node.contains("shape")) {
      // The product starts at 1, so "shape": [] describes a tensor without axes and needs exactly
      // one element. A dimension of 0 makes the product 0 and needs an empty list.
      std::uint64_t count = 1;
      for (const json& d : member(node, "shape")) {
        const std::int64_t n = integer_of(d);
        if (n < 0) bad_input("a dimension is not negative: " + node.dump());
        shape.push_back(static_cast<std::uint64_t>(n));
        count *= static_cast<std::uint64_t>(n);
      }
      if (count != items.size()) bad_input("the shape does not match the element count: " + node.dump());
    } else {
      // Without a shape the elements form one axis as long as the list.
      shape.push_back(items.size());
    }
    auto shared = std::make_shared<const std::vector<EvalValue>>(std::move(items));
    // A copy for the closure, because shape itself is moved into the same call. The elements are
    // shared by pointer, so copying the closure does not copy them.
    model::ArrayDims dims = shape;
    return EvalValue::tensor(compiler::TensorValue::from_fn(std::move(shape), [shared, dims](model::IndexView index) {
      std::uint64_t pos = 0;
      // Row-major position: with dims [2, 3] and index (1, 2) pos goes 0, then 0 * 2 + 1 = 1, then
      // 1 * 3 + 2 = 5, the last of six elements.
      for (std::size_t a = 0; a < dims.size(); ++a) pos = pos * dims[a] + index[a];
      if (pos >= shared->size()) throw InternalError("tensor element index out of range");
      return (*shared)[pos];
    }));
  }

  // A list of nodes is one level; a list of lists nests them one level
  // deeper (every part of one depth).
  compiler::JaggedValue jagged(const json& list, const Env& env) const {
    if (stack_nearly_exhausted(kStackReserve)) bad_input("the tree is nested too deeply to evaluate");
    if (!list.is_array()) bad_input("a jagged array is a list: " + list.dump());
    // The first item decides for the whole list, and an empty list counts as one level without
    // elements. If a later item is of the other sort, it is refused by the check in the loop or,
    // for a list among nodes, by eval.
    const bool nested = !list.empty() && list.front().is_array();
    if (!nested) return compiler::JaggedValue::from_values(element_values(list, env));
    std::vector<compiler::JaggedValue> parts;
    for (const json& part : list) {
      if (!part.is_array()) bad_input("the rows of a jagged array are all lists or all nodes: " + list.dump());
      parts.push_back(jagged(part, env));
    }
    auto stacked = compiler::JaggedValue::from_sub_arrays(std::move(parts));
    // [[a], [[b]]] passes the check on lists above, but its rows have one level and two levels, so
    // stacking them fails and the input is refused.
    if (!stacked.ok()) bad_input("the rows of a jagged array have different depths: " + list.dump());
    return std::move(stacked).value();
  }

  EvalValue dict(const json& node, const Env& env) const {
    const json& entries = member(node, "dict");
    if (!entries.is_array()) bad_input("a dictionary lists its entries: " + node.dump());
    std::vector<std::pair<model::DictKey, EvalValue>> pairs;
    for (const json& e : entries) {
      if (!e.is_array() || e.size() != 2) bad_input("a dictionary entry is [key, node]: " + e.dump());
      auto r = eval(e[1], env);
      // A value that fails to evaluate stays in the dictionary as an Error value under its key, as
      // elements do in the other containers.
      pairs.emplace_back(dict_key_of(e[0]), r.ok() ? std::move(r).value() : compiler::error_value(std::move(r).error()));
    }
    return EvalValue::dict(compiler::DictValue::from_map(model::dict_map_from_entries(std::move(pairs))));
  }

  EvalResult<EvalValue> slice(const json& node, const Env& env) const {
    const json& parts = member(node, "slice");
    if (!parts.is_array() || parts.size() != 3) bad_input("a slice is [start, stop, step]: " + node.dump());
    std::optional<EvalValue> bounds[3];
    for (std::size_t i = 0; i < 3; ++i) {
      // Null leaves the bound absent, which is different from a bound that evaluates to something.
      // A bound that fails ends the whole slice, since this method can return the failure.
      if (parts[i].is_null()) continue;
      bounds[i] = CORVANE_TRY(eval(parts[i], env));
    }
    return EvalValue::slice(std::move(bounds[0]), std::move(bounds[1]), std::move(bounds[2]));
  }

  const json& args_of(const json& node, std::size_t count) const {
    // Checking the count here lets callers index the operands without further tests.
    const json& args = member(node, "args");
    if (!args.is_array() || args.size() != count)
      bad_input("operation \"" + string_field(node, "op") + "\" takes " + std::to_string(count) + " operands: " +
                node.dump());
    return args;
  }

  // The operands evaluated left to right; the first failure is the result.
  EvalResult<std::vector<EvalValue>> operands(const json& node, std::size_t count, const Env& env) const {
    const json& args = args_of(node, count);
    std::vector<EvalValue> out;
    for (const json& a : args) out.push_back(CORVANE_TRY(eval(a, env)));
    return out;
  }

  static const json* case_of(const json& node) {
    auto it = node.find("case");
    return it == node.end() ? nullptr : &*it;
  }

  EvalResult<EvalValue> eval_op(const json& node, const Env& env) const {
    const std::string op = string_field(node, "op");
    // Operators are tried by table before the fixed names below, so a name found in one of the
    // tables is taken as that operator. In the branches that take a case, operands are mostly
    // evaluated before the case is read, so a failing operand returns its error before a wrong
    // case is noticed.
    if (auto b = op_by_name<ast::BinaryNumericOp>(ast::kBinaryNumericOpNames, op)) {
      auto v = CORVANE_TRY(operands(node, 2, env));
      return compiler::eval_binary_numeric(binary_numeric_case(case_of(node)), *b, std::move(v[0]), std::move(v[1]));
    }
    if (auto u = op_by_name<ast::UnaryNumericOp>(ast::kUnaryNumericOpNames, op)) {
      auto v = CORVANE_TRY(operands(node, 1, env));
      return compiler::eval_overloaded_unary_numeric(unary_numeric_case(case_of(node)), *u, std::move(v[0]));
    }
    if (auto c = op_by_name<ast::ComparisonOp>(ast::kComparisonOpNames, op)) {
      auto v = CORVANE_TRY(operands(node, 2, env));
      auto dict = comparison_case(case_of(node));
      // A null pointer tells the evaluator that no comparison evidence was decided; it arises from
      // the case "dynamic".
      return compiler::eval_comparison(std::move(v[0]), std::move(v[1]), *c, dict ? &*dict : nullptr);
    }
    if (auto l = op_by_name<ast::BinaryLogicalOp>(ast::kBinaryLogicalOpNames, op)) return logical(node, *l, env);
    if (op == "not") {
      auto v = CORVANE_TRY(operands(node, 1, env));
      return compiler::eval_unary_logical(std::move(v[0]));
    }
    if (op == "range") {
      auto v = CORVANE_TRY(operands(node, 3, env));
      return compiler::eval_range(std::move(v[0]), std::move(v[1]), std::move(v[2]));
    }
    if (op == "to_set" || op == "unique") {
      auto v = CORVANE_TRY(operands(node, 1, env));
      // The case is required here: member() refuses a node without one, unlike the numeric
      // operators, which fall back to scalar evidence.
      const typing::SetDict dict = set_case(member(node, "case"));
      auto s = op == "unique" ? compiler::eval_unique(dict, std::move(v[0])) : compiler::eval_to_set(dict, std::move(v[0]));
      if (!s.ok()) return err(std::move(s).error());
      return EvalValue::set(std::move(s).value());
    }
    if (op == "reduce") return reduce(node, env);
    if (op == "fold") {
      // The fold's name is read before the operand is evaluated, so an unknown name is refused
      // even when the operand would fail.
      auto fold = fold_op(node);
      auto v = CORVANE_TRY(operands(node, 1, env));
      typing::NumericFoldDict dict{set_case(member(node, "case")), typing::MonoidDict(typing::monoid_dict::Scalar{})};
      return compiler::eval_numeric_fold(dict, fold, std::move(v[0]));
    }
    if (op == "fold_tensor") return fold_tensor(node, env);
    if (op == "subscript") {
      const json& args = member(node, "args");
      // At least the subject must be there, because v[0] is taken below. The count passed on is
      // the list's own, so a subscript may have as many indices as it likes, even none.
      if (!args.is_array() || args.empty()) bad_input("a subscript takes its subject and subscripts: " + node.dump());
      auto v = CORVANE_TRY(operands(node, args.size(), env));
      EvalValue subject = std::move(v[0]);
      // Removing the moved-from subject leaves just the subscripts, shifted so that the first one
      // is at position 0.
      v.erase(v.begin());
      return compiler::eval_subscript(subscript_case(member(node, "case")), std::move(subject), std::move(v));
    }
    if (op == "map") {
      auto v = CORVANE_TRY(operands(node, 2, env));
      return compiler::eval_map(map_case(member(node, "case")), std::move(v[0]), std::move(v[1]));
    }
    if (op == "filter") {
      auto v = CORVANE_TRY(operands(node, 2, env));
      return compiler::eval_filter(std::move(v[0]), std::move(v[1]), typing::FilterDict{set_case(member(node, "case"))});
    }
    if (op == "roll") {
      // An absent "axis" is passed on as an empty optional, which keeps it distinct from axis 0.
      std::optional<std::uint64_t> axis;
      if (auto a = node.find("axis"); a != node.end()) {
        const std::int64_t n = integer_of(*a);
        if (n < 0) bad_input("an axis is not negative: " + node.dump());
        axis = static_cast<std::uint64_t>(n);
      }
      auto v = CORVANE_TRY(operands(node, 2, env));
      return compiler::eval_roll(std::move(v[0]), std::move(v[1]), axis);
    }
    if (op == "apply") {
      auto v = CORVANE_TRY(operands(node, 2, env));
      // Turns the first operand into something applicable; if it cannot be, that error is the
      // result of the node. The argument has already been evaluated by then, even if the function
      // ignores it.
      auto fun = CORVANE_TRY(compiler::into_lambda(std::move(v[0])));
      return fun.apply(std::move(v[1]));
    }
    if (op == "same") {
      // Value equality, as sets and dictionary keys use it, and whether
      // the two values hash alike.
      auto v = CORVANE_TRY(operands(node, 2, env));
      return EvalValue::tuple({EvalValue::boolean(compiler::value_eq(v[0], v[1])),
                               EvalValue::boolean(compiler::value_hash(v[0]) == compiler::value_hash(v[1]))});
    }
    bad_input("unknown operation \"" + op + "\"");
  }

  EvalResult<EvalValue> logical(const json& node, ast::BinaryLogicalOp op, const Env& env) const {
    const json& args = args_of(node, 2);
    const json* c = case_of(node);
    // The default here is "bool", while level_name alone would answer "scalar", which is not a
    // logical case.
    const std::string name = c == nullptr ? "bool" : level_name(c, 0);
    typing::BinaryLogicalDict dict;
    if (name == "bool") {
      dict = typing::BinaryLogicalDict::Bool;
    } else if (name == "set") {
      dict = typing::BinaryLogicalDict::Set;
    } else {
      bad_input("unknown logical case \"" + name + "\"");
    }
    // The left operand is evaluated at once, and the right one is left as a node inside the
    // context. If the evaluator settles the result from the left side, a failing right side goes
    // unseen, which is what a test of short-circuiting needs.
    EvalValue lhs = CORVANE_TRY(eval(args[0], env));
    DeferredOperandContext ctx(*this, args[1], env);
    // A name for the right operand that ends up in error frames. The context ignores it when it
    // evaluates, so one shared expression serves all calls.
    static const ast::LExpr rhs_name = ast::make_fvar("rhs");
    return compiler::eval_binary_logical(dict, op, std::move(lhs), rhs_name, ctx);
  }

  static ast::OverloadedFoldOp fold_op(const json& node) {
    const std::string fn = string_field(node, "fn");
    auto fold = op_by_name<ast::OverloadedFoldOp>(ast::kOverloadedFoldOpNames, fn);
    if (!fold) bad_input("unknown fold \"" + fn + "\"");
    return *fold;
  }

  // {"op": "fold_tensor", "fn": ..., "args": [x]}: the whole tensor, or
  // the whole jagged array with "jagged": true, or the tensor along
  // "axes": [..].
  EvalResult<EvalValue> fold_tensor(const json& node, const Env& env) const {
    auto fold = fold_op(node);
    auto v = CORVANE_TRY(operands(node, 1, env));
    const typing::MonoidDict scalar(typing::monoid_dict::Scalar{});
    // "axes" takes precedence: when it is present the "jagged" flag is not looked at, and the
    // operand is folded as a tensor along the listed axes.
    if (auto axes = node.find("axes"); axes != node.end()) {
      if (!axes->is_array()) bad_input("\"axes\" lists axis numbers: " + node.dump());
      std::vector<std::uint64_t> folded;
      for (const json& a : *axes) {
        const std::int64_t n = integer_of(a);
        if (n < 0) bad_input("an axis is not negative: " + node.dump());
        folded.push_back(static_cast<std::uint64_t>(n));
      }
      typing::TensorFoldDict dict{typing::PartialTensorFoldDict{scalar, std::move(folded), ast::TensorSpec{}}};
      return compiler::eval_fold_tensor_like(dict, fold, std::move(v[0]));
    }
    auto jagged = node.find("jagged");
    // Anything other than a literal true selects the tensor evidence.
    const bool is_jagged = jagged != node.end() && jagged->is_boolean() && jagged->get<bool>();
    typing::TensorFoldDict dict{typing::FullTensorFoldDict{scalar, is_jagged ? jagged_spec() : tensor_spec()}};
    return compiler::eval_fold_tensor_like(dict, fold, std::move(v[0]));
  }

  // A monoid reduction of a set read through its set case: {"op": "reduce",
  // "fn": "sum" | "prod" | "min" | "max", "case": set case, "args": [x]}.
  EvalResult<EvalValue> reduce(const json& node, const Env& env) const {
    const ast::OverloadedFoldOp fold = fold_op(node);
    auto v = CORVANE_TRY(operands(node, 1, env));
    // The steps must run in this order: the operand is read as a set, the set is opened for
    // iteration, and the stream of its values is reduced. Each step can fail and then ends the
    // reduction with its error.
    auto s = CORVANE_TRY(compiler::eval_to_set(set_case(member(node, "case")), std::move(v[0])));
    auto it = CORVANE_TRY(compiler::iter(std::move(s)));
    auto f = CORVANE_TRY(compiler::reduce_values_strict(fold, compiler::set_stream(std::move(it))));
    // The reducer yields a function of the model, so the result is wrapped as that kind.
    // value_json writes its number when it is a constant.
    return EvalValue::function(std::move(f));
  }

  // Shared with the closures made by lambda(), which may still be applied after this Tool is gone.
  Doc doc_;
};

EvalResult<EvalValue> DeferredOperandContext::eval_expr_traced(const ast::LExpr& expr) {
  // Evaluates the stored node in the environment of the logical operator, afresh on each request,
  // and does not look at expr for the value. Defined after Tool because it needs the complete
  // class.
  auto r = tool_.eval(node_, env_);
  if (r.ok()) return r;
  compiler::CompileError e = std::move(r).error();
  // A failure gets a frame naming the expression the evaluator asked for, so the error records
  // that it arose in the right operand.
  e.push(compiler::compiler_frame::EvalExpr{expr});
  return err(std::move(e));
}

// Declared ahead because it and jagged_json call each other: the leaves of a jagged array are
// values, which may again be jagged arrays.
json value_json(const EvalValue& v);

// The nested lists of a jagged array below `path`: a leaf is its element,
// an empty node null.
json jagged_json(const compiler::JaggedValue& j, model::ArrayIndex& path) {
  if (stack_nearly_exhausted(kStackReserve)) bad_input("the result is nested too deeply to write");
  // The path is one buffer shared by the whole walk. Each view of it is made from its current
  // contents, and it must hold the indices from the root to this node when node_at and element_at
  // read it.
  const model::JaggedNode n = j.node_at(model::IndexPath(path.data(), path.size()));
  if (n.is_leaf()) {
    std::optional<EvalValue> e = j.element_at(model::IndexPath(path.data(), path.size()));
    if (!e) throw InternalError("a jagged leaf without an element");
    return value_json(*e);
  }
  if (!n.is_node()) return json(nullptr);
  json out = json::array();
  for (std::uint64_t i = 0; i < n.count && i < kMaxOutputElements; ++i) {
    path.push_back(i);
    out.push_back(jagged_json(j, path));
    // Restores the path for the next sibling and for the caller, which both expect it as it was
    // before the call.
    path.pop_back();
  }
  return out;
}

// Up to kMaxOutputElements values from `next`; "truncated" marks a cut.
template <class Next>
json element_list(Next next, bool& truncated) {
  json out = json::array();
  while (true) {
    // Tested before next() is called, so no more than kMaxOutputElements elements are computed,
    // however long the sequence is.
    if (out.size() >= kMaxOutputElements) {
      truncated = true;
      break;
    }
    std::optional<EvalValue> e = next();
    if (!e) break;
    out.push_back(value_json(*e));
  }
  return out;
}

// The kind and the value of v, its elements written out; no text.
json value_json(const EvalValue& v) {
  if (stack_nearly_exhausted(kStackReserve)) bad_input("the result is nested too deeply to write");
  json out;
  out["kind"] = std::string(compiler::value_kind_variant_name(v.kind()));
  switch (v.kind()) {
    case ValueKind::Constant:
      out["value"] = number_json(v.as<ValueKind::Constant>());
      break;
    case ValueKind::Bool:
      out["value"] = v.as<ValueKind::Bool>();
      break;
    case ValueKind::String:
      out["value"] = v.as<ValueKind::String>();
      break;
    case ValueKind::Function: {
      // Just a constant function has a number to show. For others the value is null, and the text
      // that eval_tree_text adds is what a test can compare.
      const ast::Number* n = v.as<ValueKind::Function>().as_constant();
      out["value"] = n ? number_json(*n) : json(nullptr);
      break;
    }
    case ValueKind::Tuple: {
      json items = json::array();
      for (const EvalValue& e : v.as<ValueKind::Tuple>().items()) items.push_back(value_json(e));
      out["value"] = std::move(items);
      break;
    }
    case ValueKind::Tensor: {
      const auto& t = v.as<ValueKind::Tensor>();
      json shape = json::array();
      for (std::uint64_t d : t.shape()) shape.push_back(d);
      json data = json::array();
      bool truncated = false;
      // Elements are produced one at a time, and returning false ends the walk, so the rest of a
      // large tensor is not written. The shape is still the full one, so data may be shorter than
      // it implies when "truncated" is set.
      t.for_each_until([&](EvalValue&& e) {
        if (data.size() >= kMaxOutputElements) {
          truncated = true;
          return false;
        }
        data.push_back(value_json(e));
        return true;
      });
      out["value"] = json{{"shape", std::move(shape)}, {"data", std::move(data)}};
      if (truncated) out["truncated"] = true;
      break;
    }
    case ValueKind::Set: {
      auto it = compiler::iter(v.as<ValueKind::Set>());
      // A set that cannot be iterated is still a value of kind set. The failure goes under its own
      // key, so it is not mistaken for an evaluation that failed.
      if (!it.ok()) {
        out["iter_error"] = failure_text(it.error());
        break;
      }
      bool truncated = false;
      out["value"] = element_list([&] { return it.value().next(); }, truncated);
      if (truncated) out["truncated"] = true;
      break;
    }
    case ValueKind::Dict: {
      const auto& d = v.as<ValueKind::Dict>();
      json entries = json::array();
      bool truncated = false;
      d.keys().for_each_until([&](model::DictKey&& k) {
        if (entries.size() >= kMaxOutputElements) {
          truncated = true;
          return false;
        }
        // Keys without a value are passed over, so get() is called just for keys the dictionary
        // contains. Entries are written as [key, value] pairs because JSON object keys could not
        // hold integers or tuples.
        if (d.contains_key(k)) entries.push_back(json::array({dict_key_json(k), value_json(d.get(k))}));
        return true;
      });
      out["value"] = std::move(entries);
      if (truncated) out["truncated"] = true;
      break;
    }
    case ValueKind::JaggedArray: {
      const auto& j = v.as<ValueKind::JaggedArray>();
      model::ArrayIndex path;
      out["value"] = json{{"dim", j.dim()}, {"data", jagged_json(j, path)}};
      break;
    }
    case ValueKind::Error:
      // An Error value has a "kind" beside its "error" text, which sets it apart from a failed
      // evaluation: that one is written by eval_tree_text with "error" alone.
      out["error"] = failure_text(compiler::error_of(v.as<ValueKind::Error>()));
      break;
    default:
      out["value"] = nullptr;
      break;
  }
  return out;
}

}  // namespace

std::string eval_json_text(std::string_view text) {
  // The depth is needed twice: to refuse an over-deep text before anything recurses, and to size
  // the stack for the rest. At 32 KiB a level, 100 levels correspond to 3200 KiB.
  const std::size_t depth = nesting_depth(text);
  if (depth > kMaxInputDepth)
    bad_input("the input is nested more than " + std::to_string(kMaxInputDepth) + " levels deep");
  // Parsing, evaluating and writing all recurse once per level of the
  // input; a deep tree runs on a thread whose stack fits it, as the
  // compiler's evaluation will.
  return run_with_deep_stack([depth] { return depth; }, kStackPerInputLevel, [&] { return eval_tree_text(text); });
}

namespace {

std::string eval_tree_text(std::string_view text) {
  json parsed;
  try {
    // The library's own exceptions are turned into ToolInputError, so callers have one type to
    // catch for unreadable input.
    parsed = json::parse(text);
  } catch (const json::exception& e) {
    bad_input(std::string("invalid JSON: ") + e.what());
  }
  // From here on the document is constant and owned by shared pointers. Nodes are passed around as
  // references and raw pointers into it, so it must neither change nor move.
  Doc doc = std::make_shared<const json>(std::move(parsed));
  json out;
  try {
    // The null environment means that no parameter is bound at the root.
    auto r = Tool(doc).eval(*doc, nullptr);
    if (!r.ok()) {
      out["error"] = failure_text(r.error());
    } else {
      out = value_json(r.value());
      // The printed form is added at the top level alone; nested values carry none. It is made
      // inside the try block, since printing can evaluate further and hit an internal error.
      out["text"] = compiler::format_value(r.value());
    }
  } catch (const InternalError& e) {
    // Replaces whatever had been written to out, so a half-made result is not returned. An
    // internal error becomes data that a test can check, while ToolInputError is left for the
    // caller.
    out = json{{"internal_error", e.what()}};
  }
  // Compact output with non-ASCII text left as UTF-8. Invalid UTF-8 in a string is replaced by the
  // replacement character; with the default handler dump() would throw.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

}  // namespace corvane::python::testing_eval
