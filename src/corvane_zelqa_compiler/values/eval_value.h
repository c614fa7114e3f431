// EvalValue: what evaluating an expression against instance data yields.
// Fifteen variants in a fixed order (hashing writes the position): numbers,
// booleans, closures, strings, tuples, lazy containers, comparisons,
// functions of decision variables, slices, sets, options, computations stuck
// on a lambda parameter (Neutral) and failures carried as values (Error).
//
// Every tree-shaped payload (tuple, comparison, slice, option, neutral
// computation, set, error) is an immutable node behind a counted handle: a
// copy is one more share, nothing can change a value once built, and a
// million-deep value is released iteratively by Rc. Closures and the
// callables of the lazy containers are immutable and shared the same way.
// A function of decision variables is held by value; it copies and releases
// itself without recursion.
#pragma once

#include "corvane_model/array_shape.h"  // first: silences a false warning of absl's InlinedVector

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_ast/number.h"
#include "corvane_ast/operators.h"
#include "corvane_model/delayed_array.h"
#include "corvane_model/delayed_dict.h"
#include "corvane_model/delayed_jagged_array.h"
#include "corvane_zelqa_compiler/functions/arithmetic_function.h"
#include "support/rc.h"
#include "support/symbol.h"

namespace corvane::compiler {

class EvalValue;
class LinearTermKernel;

using ast::ComparisonOp;

// Variant positions of EvalValue.
enum class ValueKind : std::uint8_t {
  Constant,
  Bool,
  Lam,
  String,
  Tuple,
  Dict,
  Comparison,
  Tensor,
  JaggedArray,
  Function,
  Slice,
  Set,
  Option,
  Neutral,
  Error,
};
inline constexpr std::size_t kValueKindCount = 15;
// "Constant", "Bool", ...: the variant names the printer writes.
std::string_view value_kind_variant_name(ValueKind k);

// The body of a lambda: a pure function of its argument. Captures are
// immutable, so a clone of a closure is one more share of it.
class Closure : public RcObject {
 public:
  virtual EvalValue apply(EvalValue argument) const = 0;
  // The kernel a sum over the closure's applications may compute each
  // element with instead of apply (linear_term_kernel.h); none by default,
  // and none under the reference evaluation.
  virtual const LinearTermKernel* linear_term_kernel() const { return nullptr; }
};
using ClosureRef = Rc<const Closure>;

namespace detail {
template <class F>
class LambdaClosure final : public Closure {
 public:
  explicit LambdaClosure(F f) : f_(std::move(f)) {}
  EvalValue apply(EvalValue argument) const override;

 private:
  const F f_;
};
}  // namespace detail

// F: EvalValue(EvalValue) const.
template <class F>
ClosureRef make_closure(F f) {
  return ClosureRef(new detail::LambdaClosure<F>(std::move(f)));
}

// The payload of Lam: the closure and the parameter's name hint (the
// none symbol when the lambda has none).
struct Lambda {
  ClosureRef closure;
  Symbol name_hint;

  EvalValue apply(EvalValue argument) const;
};

using TensorValue = model::DelayedArray<EvalValue>;
using JaggedValue = model::DelayedJaggedArray<EvalValue>;
using DictValue = model::DelayedDict<EvalValue>;

struct TupleNode;
struct ComparisonNode;
struct SliceNode;
struct OptionNode;

// Handles of the tree-shaped payloads. A handle is never empty except
// OptionValue, whose empty handle is the absent option.
struct TupleValue {
  Rc<const TupleNode> node;
  const std::vector<EvalValue>& items() const;
};
struct ComparisonValue {
  Rc<const ComparisonNode> node;
  const EvalValue& lhs() const;
  const EvalValue& rhs() const;
  ComparisonOp op() const;
};
struct SliceValue {
  Rc<const SliceNode> node;
  const std::optional<EvalValue>& start() const;
  const std::optional<EvalValue>& stop() const;
  const std::optional<EvalValue>& step() const;
};
struct OptionValue {
  Rc<const OptionNode> node;
  bool has_value() const { return bool(node); }
  // Only when has_value().
  const EvalValue& value() const;
};

// The handles whose nodes are defined in their own files
// (function_value.h, set_value.h, error_value.h). They hold the node as an
// RcObject; only the constructors in those files make them.
class FunctionValue {
 public:
  explicit FunctionValue(Rc<const RcObject> node) : node_(std::move(node)) {}
  const RcObject* raw() const { return node_.get(); }

 private:
  Rc<const RcObject> node_;
};
class SetValue {
 public:
  explicit SetValue(Rc<const RcObject> node) : node_(std::move(node)) {}
  const RcObject* raw() const { return node_.get(); }

 private:
  Rc<const RcObject> node_;
};
class ErrorValue {
 public:
  explicit ErrorValue(Rc<const RcObject> node) : node_(std::move(node)) {}
  const RcObject* raw() const { return node_.get(); }

 private:
  Rc<const RcObject> node_;
};

class EvalValue {
 public:
  using Variant = std::variant<ast::Number, bool, Lambda, std::string, TupleValue, DictValue, ComparisonValue,
                               TensorValue, JaggedValue, ArithmeticFunction, SliceValue, SetValue, OptionValue,
                               FunctionValue, ErrorValue>;

  static EvalValue constant(ast::Number n) { return EvalValue(std::in_place_index<0>, n); }
  static EvalValue boolean(bool b) { return EvalValue(std::in_place_index<1>, b); }
  static EvalValue lam(Lambda l) { return EvalValue(std::in_place_index<2>, std::move(l)); }
  static EvalValue lam(ClosureRef closure, Symbol name_hint = {}) {
    return lam(Lambda{std::move(closure), name_hint});
  }
  static EvalValue string(std::string s) { return EvalValue(std::in_place_index<3>, std::move(s)); }
  static EvalValue tuple(std::vector<EvalValue> items);
  static EvalValue dict(DictValue d) { return EvalValue(std::in_place_index<5>, std::move(d)); }
  static EvalValue comparison(EvalValue lhs, ComparisonOp op, EvalValue rhs);
  static EvalValue tensor(TensorValue t) { return EvalValue(std::in_place_index<7>, std::move(t)); }
  static EvalValue jagged(JaggedValue j) { return EvalValue(std::in_place_index<8>, std::move(j)); }
  static EvalValue function(ArithmeticFunction f) { return EvalValue(std::in_place_index<9>, std::move(f)); }
  static EvalValue slice(std::optional<EvalValue> start, std::optional<EvalValue> stop,
                         std::optional<EvalValue> step);
  static EvalValue set(SetValue s) { return EvalValue(std::in_place_index<11>, std::move(s)); }
  static EvalValue option(std::optional<EvalValue> content);
  static EvalValue neutral(FunctionValue f) { return EvalValue(std::in_place_index<13>, std::move(f)); }
  static EvalValue error(ErrorValue e) { return EvalValue(std::in_place_index<14>, std::move(e)); }

  // Copies, moves and releases of the kinds a sum or a family handles per
  // element (numbers, booleans, functions) stay inline: the variant's own
  // go through a table of out-of-line functions, one call per operand.
  EvalValue(const EvalValue& other) : v_(copied(other.v_)) {}
  EvalValue(EvalValue&& other) noexcept : v_(moved(other.v_)) {}
  EvalValue& operator=(const EvalValue& other) {
    if (this == &other) return *this;
    if (trivial(v_.index()) && trivial(other.v_.index())) {
      ::new (&v_) Variant(copied(other.v_));
      return *this;
    }
    v_ = other.v_;
    return *this;
  }
  EvalValue& operator=(EvalValue&& other) noexcept {
    if (this == &other) return *this;
    // A number or boolean holds nothing `other` could live in, and nothing
    // to release.
    if (trivial(v_.index())) {
      ::new (&v_) Variant(moved(other.v_));
      return *this;
    }
    v_ = std::move(other.v_);
    return *this;
  }
  ~EvalValue() {
    const std::size_t i = v_.index();
    if (trivial(i)) return;
    if (i == kFunctionIndex) {
      std::get_if<kFunctionIndex>(&v_)->~ArithmeticFunction();
      return;
    }
    v_.~Variant();
  }

  ValueKind kind() const { return static_cast<ValueKind>(v_.index()); }
  // A stuck computation: its value waits for a lambda's argument.
  bool is_neutral() const { return kind() == ValueKind::Neutral; }
  const Variant& variant() const { return v_; }
  Variant& variant() { return v_; }

  // The payload of a variant; an internal error for another variant.
  template <ValueKind K>
  const std::variant_alternative_t<static_cast<std::size_t>(K), Variant>& as() const {
    auto* p = std::get_if<static_cast<std::size_t>(K)>(&v_);
    if (p == nullptr) throw_wrong_kind(K);
    return *p;
  }
  template <ValueKind K>
  const std::variant_alternative_t<static_cast<std::size_t>(K), Variant>* get_if() const {
    return std::get_if<static_cast<std::size_t>(K)>(&v_);
  }

  // "integer", "float", "boolean", "lambda", ..., the kind name of a
  // neutral computation, "error": what conversion errors report.
  std::string kind_name() const;

 private:
  template <std::size_t I, class... A>
  explicit EvalValue(std::in_place_index_t<I> i, A&&... a) : v_(i, std::forward<A>(a)...) {}
  [[noreturn]] void throw_wrong_kind(ValueKind wanted) const;

  static constexpr std::size_t kFunctionIndex = static_cast<std::size_t>(ValueKind::Function);
  // Numbers and booleans: nothing to release, copied by value.
  static constexpr bool trivial(std::size_t index) { return index <= static_cast<std::size_t>(ValueKind::Bool); }

  static Variant copied(const Variant& v) {
    switch (v.index()) {
      case 0:
        return Variant(std::in_place_index<0>, *std::get_if<0>(&v));
      case 1:
        return Variant(std::in_place_index<1>, *std::get_if<1>(&v));
      default:
        return v;
    }
  }
  static Variant moved(Variant& v) noexcept {
    switch (v.index()) {
      case 0:
        return Variant(std::in_place_index<0>, *std::get_if<0>(&v));
      case 1:
        return Variant(std::in_place_index<1>, *std::get_if<1>(&v));
      case kFunctionIndex:
        return Variant(std::in_place_index<kFunctionIndex>, std::move(*std::get_if<kFunctionIndex>(&v)));
      default:
        return std::move(v);
    }
  }

  // Held in a union so that the release above runs instead of the
  // variant's own destructor.
  union {
    Variant v_;
  };
};
static_assert(std::is_nothrow_move_constructible_v<EvalValue::Variant>);
static_assert(std::is_trivially_destructible_v<ast::Number>);

struct TupleNode : RcObject {
  explicit TupleNode(std::vector<EvalValue> i) : items(std::move(i)) {}
  const std::vector<EvalValue> items;
};
struct ComparisonNode : RcObject {
  ComparisonNode(EvalValue l, ComparisonOp o, EvalValue r) : lhs(std::move(l)), rhs(std::move(r)), op(o) {}
  const EvalValue lhs;
  const EvalValue rhs;
  const ComparisonOp op;
};
struct SliceNode : RcObject {
  SliceNode(std::optional<EvalValue> a, std::optional<EvalValue> b, std::optional<EvalValue> c)
      : start(std::move(a)), stop(std::move(b)), step(std::move(c)) {}
  const std::optional<EvalValue> start;
  const std::optional<EvalValue> stop;
  const std::optional<EvalValue> step;
};
struct OptionNode : RcObject {
  explicit OptionNode(EvalValue v) : value(std::move(v)) {}
  const EvalValue value;
};

inline const std::vector<EvalValue>& TupleValue::items() const { return node->items; }
inline const EvalValue& ComparisonValue::lhs() const { return node->lhs; }
inline const EvalValue& ComparisonValue::rhs() const { return node->rhs; }
inline ComparisonOp ComparisonValue::op() const { return node->op; }
inline const std::optional<EvalValue>& SliceValue::start() const { return node->start; }
inline const std::optional<EvalValue>& SliceValue::stop() const { return node->stop; }
inline const std::optional<EvalValue>& SliceValue::step() const { return node->step; }
inline const EvalValue& OptionValue::value() const { return node->value; }

inline EvalValue Lambda::apply(EvalValue argument) const { return closure->apply(std::move(argument)); }

template <class F>
EvalValue detail::LambdaClosure<F>::apply(EvalValue argument) const {
  return f_(std::move(argument));
}

// The kind names of numbers: "integer" or "float".
std::string_view number_kind_name(const ast::Number& n);

}  // namespace corvane::compiler
