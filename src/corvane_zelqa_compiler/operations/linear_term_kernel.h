// LinearTermKernel: the element of a sum whose lambda body is a product of
// numbers and at most two decision-variable elements (`v[i] * x[i]`,
// `x[i] * c`, `c * x[i]`, `x[i]`, `(c * v[i]) * x[i]`, `x[i] * y[i]`,
// `x[i] * x[i]`, `c[i] * x[i] * y[0]`), computed straight from the arrays
// it reads: no evaluated value, evaluator or function tree per element
// beyond the sum's entry itself.
//
// It reproduces the steps the body's general evaluation takes on the same
// element (the subscripts read, the element function called once per
// array, two numbers folded by the same Number arithmetic, a number and a
// variable made into the same compact product in the same operand order,
// products of two variables, or of those and a number, flattened into the
// same operand list), and it gives up on anything it could not take
// exactly: a subscript that is not a non-negative integer, an index out of
// range, an element that is neither a number nor a variable or a constant
// function, a product the general path would not make a sum entry of. The
// caller then evaluates that element the general way, so values, failures
// and frames are the general path's.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "corvane_ast/number.h"
#include "corvane_zelqa_compiler/functions/arithmetic_function.h"
#include "corvane_zelqa_compiler/values/direct_dict_entries.h"
#include "corvane_zelqa_compiler/values/direct_elements.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

class LinearTermKernel {
 public:
  // The steps, post-order: each leaves one operand above those of the
  // steps before it.
  enum class Op : std::uint8_t {
    Value,     // push values_[a]
    Argument,  // push the element the lambda is applied to
    Element,   // pop b subscripts, push the element they name of arrays_[a]
    Multiply,  // pop rhs, then lhs, push lhs * rhs
    Add,       // pop rhs, then lhs, push lhs + rhs
    DictEntry,  // pop a key, push the entry of dicts_[a] it names
  };
  struct Step {
    Op op;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
  };

  // Operands are pushed in the order the steps make them; an array is kept
  // by address and must outlive the kernel (the lambda value owns both).
  // A number, or a variable (a function that is one decision variable);
  // false, and nothing pushed, for any other value.
  bool push_value(const EvalValue& v);
  void push_argument();
  void push_element(const TensorValue& array, std::uint32_t subscripts);
  void push_multiply();
  void push_add();
  // A one-key read of a dictionary whose entries are found in place
  // (direct_dict_entries.h); false, and nothing pushed, for any other.
  bool push_dict_entry(const EvalValue& dict);
  // Whether the steps leave exactly one operand, none of them starved.
  bool complete() const;

  // The sum entry of the leaf the body evaluates to when the lambda is
  // applied to the number `argument` (a number, a variable or a compact
  // product), absent whenever the general path could give anything else
  // (or fail) there.
  std::optional<ArithmeticFunction::SumEntry> term(const Number& argument) const {
    if (product_.active) {
      const auto* k = std::get_if<std::int64_t>(&argument.value());
      if (k != nullptr && *k >= 0 && static_cast<std::uint64_t>(*k) < product_.length)
        return product_term(static_cast<std::uint64_t>(*k));
    }
    Operand out;
    if (!run_steps(argument, out, nullptr)) return std::nullopt;
    return entry_of(out);
  }

  // Adds to the sum `acc` what the body evaluates to at `argument`, as the
  // sum's fold adds the general path's value: one entry as term() gives
  // it, or the operands of a sum of such (`x[i] * y[i] + v[i] * x[i]`,
  // the node AssocOp(Add, ...) binary_op flattens them into). False, and
  // `acc` unchanged, wherever term() would be absent and the body is no
  // such sum.
  bool add_to(const Number& argument, ArithmeticFunction& acc) const;

  // Appends the entries term() gives for the arguments from, from + 1, ...
  // below `to` while it gives them by the direct product alone, and returns
  // the first argument not taken (`from` when there is none).
  std::uint64_t append_product_terms(std::uint64_t from, std::uint64_t to,
                                     std::vector<ArithmeticFunction::SumEntry>& out) const {
    if (!product_.active) return from;
    const std::uint64_t end = std::min(to, product_.length);
    for (std::uint64_t k = from; k < end; ++k) out.push_back(product_term(k));
    return std::max(from, end);
  }

  // The most subscripts one element read takes.
  static constexpr std::uint32_t kMaxSubscripts = 8;
  // The most operands a sum the body makes may hold.
  static constexpr std::uint32_t kMaxSumTerms = 16;

 private:
  // An operand: a number (its bits, integer or float), a variable, a
  // number times a variable in the order the two came, two variables
  // AssocOp(Mul, [id, second]), those and a number at `position` of the
  // three, or a sum of such, whose operands are the SumTerms from `bits`
  // below `second`. Plain data, so a slot is written field by field.
  struct Operand {
    enum class Kind : std::uint8_t { Number, Variable, Scaled, Pair, ScaledPair, Sum };
    Kind kind;
    bool variable_first;
    bool is_float;
    std::uint8_t position;
    std::uint64_t bits;
    DecisionVarId id;
    DecisionVarId second;
    ast::Number number() const {
      if (is_float) return ast::Number(std::bit_cast<double>(bits));
      return ast::Number(std::bit_cast<std::int64_t>(bits));
    }
    void set_number(const ast::Number& n) {
      kind = Kind::Number;
      is_float = !n.is_integer();
      bits = is_float ? std::bit_cast<std::uint64_t>(std::get<double>(n.value()))
                      : std::bit_cast<std::uint64_t>(std::get<std::int64_t>(n.value()));
    }
  };
  // `v` as an operand; false for a value that is neither a number nor a
  // variable.
  static bool read_operand(const EvalValue& v, Operand& out) {
    if (const ast::Number* n = v.get_if<ValueKind::Constant>()) {
      out.set_number(*n);
      return true;
    }
    const ArithmeticFunction* f = v.get_if<ValueKind::Function>();
    if (f == nullptr) return false;
    // A constant function takes other conversions than a number (as a
    // subscript, for one), so it is left to the general path.
    const DecisionVarId* id = f->as_dec_var();
    if (id == nullptr) return false;
    out.kind = Operand::Kind::Variable;
    out.id = *id;
    return true;
  }
  void grow(std::uint32_t popped);
  // lhs * rhs into lhs; false where the general path makes no sum entry.
  static bool multiply(Operand& lhs, const Operand& rhs);
  // The operands of the sums a run makes, in order: a sum's operands lie
  // together, since the steps are post-order.
  struct SumTerms {
    Operand at[kMaxSumTerms];
    std::uint32_t count;
  };
  // The body's value at `argument` into `out`; false where the general
  // path could give anything else, and for a sum when `sums` is null.
  bool run_steps(const Number& argument, Operand& out, SumTerms* sums) const;
  static bool add(Operand& lhs, const Operand& rhs, SumTerms& sums);
  // The sum entry of an operand that is not a sum.
  static std::optional<ArithmeticFunction::SumEntry> entry_of(const Operand& o);
  // The entry of `dict` at the key `key` (on the stack), as the general
  // lookup finds it; false where it might give anything else.
  static bool read_dict_entry(const DirectDictEntries& dict, Operand& key);

  // The steps `a[i] * x[i]` or `x[i] * a[i]` over one-axis arrays whose
  // elements are computed in place, a of numbers and x of variables, or
  // `x[i] * y[i]` over two of variables: at an index below both lengths,
  // the same compact product or pair the steps make, taken in one go. Set
  // by push_multiply when the steps are just those.
  struct DirectProduct {
    bool active = false;
    bool variable_first = false;
    bool pair = false;
    std::uint64_t length = 0;
    std::span<const std::int64_t> integers = {};
    std::span<const double> floats = {};
    DecisionVarId first_variable = {};
    DecisionVarId second_variable = {};
  };
  void find_direct_product();
  ArithmeticFunction::SumEntry product_term(std::uint64_t k) const {
    using Shape = ArithmeticFunction::SumEntry::Shape;
    const DirectProduct& p = product_;
    if (p.pair)
      return ArithmeticFunction::SumEntry::pair(DecisionVarId(p.first_variable.value + k),
                                                DecisionVarId(p.second_variable.value + k));
    const bool is_float = !p.floats.empty();
    const std::uint64_t bits =
        is_float ? std::bit_cast<std::uint64_t>(p.floats[k]) : std::bit_cast<std::uint64_t>(p.integers[k]);
    return ArithmeticFunction::SumEntry::from_bits(p.variable_first ? Shape::VariableFirst : Shape::CoefficientFirst,
                                                   is_float, bits, DecisionVarId(p.first_variable.value + k));
  }

  // An array the steps read; its elements are computed in place where its
  // element function allows it (direct_elements), called otherwise.
  struct Source {
    const TensorValue* array;
    std::optional<DirectElements> direct;
  };

  std::vector<Step> steps_;
  std::vector<Operand> values_;
  std::vector<Source> arrays_;
  std::vector<DirectDictEntries> dicts_;
  // The most operands held at once, and the height after the last step.
  std::uint32_t depth_ = 0;
  std::uint32_t height_ = 0;
  bool starved_ = false;
  DirectProduct product_;
};

}  // namespace corvane::compiler
