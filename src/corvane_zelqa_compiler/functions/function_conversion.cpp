// ArithmeticFunction into zelqa::Function: the node rules and the
// explicit-stack walk that applies them bottom-up.
#include "corvane_zelqa_compiler/functions/function_conversion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "corvane_typing/sdk_conversion_errors.h"
#include "corvane_zelqa_compiler/functions/reference_evaluation.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

using AF = ArithmeticFunction;
using typing::ConversionError;
using zelqa::Function;

// 2^-52: smaller constants are rounding noise and convert to Zero.
constexpr double kZeroThreshold = 2.220446049250313e-16;
// How far from an integer an exponent may be and still expand symbolically,
// and the largest such exponent.
constexpr double kExponentTolerance = 1e-10;
constexpr double kMaxSymbolicExponent = 1000.0;

template <class T>
Result<T, ConversionError> sdk_failure(zelqa::CoefficientError e) {
  return err(typing::from_coefficient_error(e));
}

// A computed constant as a Constant function; zero, NaN and the
// infinities fail the coefficient check.
FunctionConversionResult coefficient_function(double x) {
  auto c = zelqa::Coefficient::try_from(x);
  if (!c.ok()) return sdk_failure<Function>(c.error());
  return Function::constant(c.value());
}

FunctionConversionResult checked(Result<corvane::Unit, zelqa::CoefficientError> status, Function f) {
  if (!status.ok()) return sdk_failure<Function>(status.error());
  return f;
}

FunctionConversionResult multiply(Function a, Function b) {
  auto status = a.mul_in_place(std::move(b));
  return checked(std::move(status), std::move(a));
}

// The 64-bit float functions of the unary operators. Ceil and Floor stay
// floats here (no saturation to integers, unlike constant folding).
double float_function(UnaryNumericOp op, double x) {
  if (op == UnaryNumericOp::Ceil) return std::ceil(x);
  if (op == UnaryNumericOp::Floor) return std::floor(x);
  return Number::apply_unary(Number(x), op).as_double();
}

FunctionConversionResult convert_unary(UnaryNumericOp op, Function f) {
  if (op == UnaryNumericOp::Neg) {
    f.neg_in_place();
    return f;
  }
  auto c = as_constant_coefficient(f);
  if (!c.ok()) return err(std::move(c).error());
  if (op == UnaryNumericOp::Abs) return coefficient_function(std::fabs(c.value()));
  return coefficient_function(float_function(op, c.value()));
}

// The exponent of a symbolic power: a Constant within the tolerance of a
// natural number no larger than the limit.
std::optional<std::uint64_t> symbolic_exponent(const Function& exponent) {
  if (exponent.kind() != Function::Kind::Constant) return std::nullopt;
  const double c = exponent.constant_value();
  if (!(c >= 0)) return std::nullopt;
  const double r = std::round(c);
  if (std::fabs(c - r) > kExponentTolerance || r > kMaxSymbolicExponent) return std::nullopt;
  return static_cast<std::uint64_t>(r);
}

FunctionConversionResult convert_non_assoc(NonAssocBinaryOp op, Function lhs, Function rhs) {
  switch (op) {
    case NonAssocBinaryOp::Sub: {
      auto status = lhs.sub_in_place(std::move(rhs));
      return checked(std::move(status), std::move(lhs));
    }
    case NonAssocBinaryOp::Div: {
      if (rhs.kind() == Function::Kind::Zero) return err(ConversionError::divide_by_zero(lhs.to_string()));
      auto c = as_constant_coefficient(rhs);
      if (!c.ok()) return err(std::move(c).error());
      auto reciprocal = Function::from_f64(1.0 / c.value());
      if (!reciprocal.ok()) return sdk_failure<Function>(reciprocal.error());
      return multiply(std::move(lhs), std::move(reciprocal).value());
    }
    case NonAssocBinaryOp::Rem: {
      auto a = as_constant_coefficient(lhs);
      if (!a.ok()) return err(std::move(a).error());
      auto b = as_constant_coefficient(rhs);
      if (!b.ok()) return err(std::move(b).error());
      return coefficient_function(std::fmod(a.value(), b.value()));
    }
    case NonAssocBinaryOp::Pow: {
      if (auto n = symbolic_exponent(rhs)) return function_power(std::move(lhs), *n);
      auto base = as_constant_coefficient(lhs);
      if (!base.ok()) return err(std::move(base).error());
      auto exponent = as_constant_coefficient(rhs);
      if (!exponent.ok()) return err(std::move(exponent).error());
      return coefficient_function(std::pow(base.value(), exponent.value()));
    }
  }
  throw InternalError("non-associative operator out of range");
}

// The running result of an associative node: the functions combined so
// far, or for Min and Max the extreme coefficient so far.
struct Accumulator {
  Function function;
  double extreme = 0;
};

// Folds the converted operand `index` into the accumulator.
Result<Unit, ConversionError> accumulate(AssocOpKind kind, Accumulator& acc, Function next, std::size_t index) {
  if (kind == AssocOpKind::Min || kind == AssocOpKind::Max) {
    auto c = as_constant_coefficient(next);
    if (!c.ok()) return err(std::move(c).error());
    if (index == 0) {
      acc.extreme = c.value();
    } else {
      acc.extreme = kind == AssocOpKind::Min ? std::min(acc.extreme, c.value()) : std::max(acc.extreme, c.value());
    }
    return Unit{};
  }
  if (index == 0) {
    acc.function = std::move(next);
    return Unit{};
  }
  auto status = kind == AssocOpKind::Add ? acc.function.add_in_place(std::move(next))
                                         : acc.function.mul_in_place(std::move(next));
  if (!status.ok()) return sdk_failure<Unit>(status.error());
  return Unit{};
}

FunctionConversionResult finish_assoc(AssocOpKind kind, Accumulator acc) {
  if (kind == AssocOpKind::Min || kind == AssocOpKind::Max) return coefficient_function(acc.extreme);
  return std::move(acc.function);
}

// The coefficient and variable of an operand c * x, x * c or x whose
// conversion is the one-term Linear function {x: c}: c an integer other than
// 0, or a finite float of at least the zero threshold in magnitude (1.0 * c
// is c exactly, so the product's check cannot fail). Anything else has no
// such term and is converted in full.
struct SimpleTerm {
  zelqa::VariableID id;
  double coefficient;
};

// Of a number given as its bits (an int64_t, or a double when `is_float`).
inline std::optional<double> clean_coefficient(bool is_float, std::uint64_t bits) {
  if (!is_float) {
    const auto i = std::bit_cast<std::int64_t>(bits);
    if (i == 0) return std::nullopt;
    return static_cast<double>(i);
  }
  const double x = std::bit_cast<double>(bits);
  if (!std::isfinite(x) || std::fabs(x) < kZeroThreshold) return std::nullopt;
  return x;
}

std::optional<double> clean_coefficient(const Number& n) {
  if (const auto* i = std::get_if<std::int64_t>(&n.value())) return clean_coefficient(false, std::bit_cast<std::uint64_t>(*i));
  return clean_coefficient(true, std::bit_cast<std::uint64_t>(std::get<double>(n.value())));
}

std::optional<SimpleTerm> simple_term(const AF& operand) {
  if (const auto* id = operand.as_dec_var()) return SimpleTerm{zelqa::VariableID(id->value), 1.0};
  if (operand.as_sum_buffer() != nullptr) return std::nullopt;
  if (const auto* s = operand.as_scaled_var()) {
    const std::optional<double> coefficient = clean_coefficient(s->coefficient);
    if (!coefficient) return std::nullopt;
    return SimpleTerm{zelqa::VariableID(s->id.value), *coefficient};
  }
  const auto* product = operand.as_assoc();
  if (product == nullptr || product->kind != AssocOpKind::Mul || product->operands.size() != 2) return std::nullopt;
  const AF& a = product->operands[0];
  const AF& b = product->operands[1];
  const DecisionVarId* id = a.as_dec_var() ? a.as_dec_var() : b.as_dec_var();
  const Number* c = a.as_constant() ? a.as_constant() : b.as_constant();
  if (id == nullptr || c == nullptr) return std::nullopt;
  const std::optional<double> coefficient = clean_coefficient(*c);
  if (!coefficient) return std::nullopt;
  return SimpleTerm{zelqa::VariableID(id->value), *coefficient};
}

// Adds the simple terms among operands [from, ...) of a sum straight into
// `sum` while it is a Linear function with terms, and returns the index of
// the first operand left to convert in full. Converting such an operand and
// adding it would merge its one term into the larger left map by the same
// add_term, so coefficients, order, cancellation and overflow stay the same.
Result<std::size_t, ConversionError> add_simple_terms(const std::vector<AF>& operands, std::size_t from,
                                                      Function& sum) {
  zelqa::LinearTerms* terms = sum.as_linear();
  if (terms == nullptr) return from;
  std::size_t k = from;
  for (; k < operands.size() && !terms->empty(); ++k) {
    const std::optional<SimpleTerm> term = simple_term(operands[k]);
    if (!term) break;
    auto status = zelqa::add_term(*terms, zelqa::LinearTermKey::variable(term->id), term->coefficient);
    if (!status.ok()) return err(typing::from_coefficient_error(status.error()));
  }
  return k;
}

// One node under conversion; `step` counts the operands already converted,
// whose results wait on the result stack. An associative node folds each
// into its accumulator at once instead; accumulators have their own stack,
// whose top belongs to the innermost associative node under conversion.
struct ConversionFrame {
  const AF* node;
  std::size_t step = 0;
};

// A compact product converted as the product node it stands for: its first
// operand, then that times its second.
FunctionConversionResult convert_scaled_var(const AF::ScaledVar& s) {
  auto c = number_into_zelqa_function(s.coefficient);
  if (!c.ok()) return c;
  Function x = Function::variable(zelqa::VariableID(s.id.value));
  if (s.variable_first) return multiply(std::move(x), std::move(c).value());
  return multiply(std::move(c).value(), std::move(x));
}

// The simple term of a sum buffer's entry, as simple_term of its node.
inline std::optional<SimpleTerm> simple_term(const AF::SumEntry& e) {
  using Shape = AF::SumEntry::Shape;
  if (e.shape() == Shape::Constant || e.shape() == Shape::VariablePair || e.is_scaled_pair()) return std::nullopt;
  const zelqa::VariableID id(e.id().value);
  if (e.shape() == Shape::Variable) return SimpleTerm{id, 1.0};
  const std::optional<double> coefficient = clean_coefficient(e.number_is_float(), e.number_bits());
  if (!coefficient) return std::nullopt;
  return SimpleTerm{id, *coefficient};
}

// A product of a number and two variables converted as the AssocOp(Mul)
// node it stands for: its operands converted in order, each multiplied
// into the product of those before it; the first failure is the result.
FunctionConversionResult convert_scaled_pair(const AF::SumEntry& e) {
  const auto at = static_cast<std::size_t>(e.shape()) - static_cast<std::size_t>(AF::SumEntry::Shape::PairCoefficientFirst);
  const DecisionVarId ids[2] = {e.id(), e.second_id()};
  std::optional<Function> product;
  for (std::size_t k = 0, next_id = 0; k < 3; ++k) {
    Function operand;
    if (k == at) {
      auto c = number_into_zelqa_function(e.number());
      if (!c.ok()) return c;
      operand = std::move(c).value();
    } else {
      operand = Function::variable(zelqa::VariableID(ids[next_id++].value));
    }
    if (!product) {
      product = std::move(operand);
      continue;
    }
    auto status = product->mul_in_place(std::move(operand));
    if (!status.ok()) return sdk_failure<Function>(status.error());
  }
  return std::move(*product);
}

// A sum buffer's entry converted as the leaf node it stands for.
FunctionConversionResult convert_sum_entry(const AF::SumEntry& e) {
  using Shape = AF::SumEntry::Shape;
  switch (e.shape()) {
    case Shape::Constant: return number_into_zelqa_function(e.number());
    case Shape::Variable: return Function::variable(zelqa::VariableID(e.id().value));
    case Shape::CoefficientFirst: return convert_scaled_var(AF::ScaledVar{e.number(), e.id(), false});
    case Shape::VariableFirst: return convert_scaled_var(AF::ScaledVar{e.number(), e.id(), true});
    case Shape::VariablePair:
      return multiply(Function::variable(zelqa::VariableID(e.id().value)),
                      Function::variable(zelqa::VariableID(e.second_id().value)));
    case Shape::PairCoefficientFirst:
    case Shape::PairCoefficientMiddle:
    case Shape::PairCoefficientLast:
      return convert_scaled_pair(e);
  }
  throw InternalError("sum entry of an unknown shape");
}

// Adds a simple term or a product of two variables straight into the
// terms of a Quadratic sum; false when the entry is neither. Converted in
// full, such an entry is a one-term function of a lower or the same kind,
// which adding merges into the larger map of the sum by add_term under the
// key its product or promotion makes, with the coefficient 1.0 * 1.0 or c.
// A product of a number and two variables is one too when its number
// passes clean_coefficient: each product step multiplies the one term by
// 1.0 or by c, so its coefficient is c exactly, under the pair's key.
struct QuadraticTerm {
  zelqa::QuadraticTermKey key;
  double coefficient;
};

inline std::optional<QuadraticTerm> quadratic_term(const AF::SumEntry& e) {
  const auto pair_key = [&e] {
    return zelqa::linear_key_product(zelqa::LinearTermKey::variable(zelqa::VariableID(e.id().value)),
                                     zelqa::LinearTermKey::variable(zelqa::VariableID(e.second_id().value)));
  };
  if (e.shape() == AF::SumEntry::Shape::VariablePair) return QuadraticTerm{pair_key(), 1.0};
  if (e.is_scaled_pair()) {
    const std::optional<double> coefficient = clean_coefficient(e.number_is_float(), e.number_bits());
    if (!coefficient) return std::nullopt;
    return QuadraticTerm{pair_key(), *coefficient};
  }
  const std::optional<SimpleTerm> term = simple_term(e);
  if (!term) return std::nullopt;
  return QuadraticTerm{zelqa::QuadraticTermKey::from(zelqa::LinearTermKey::variable(term->id)), term->coefficient};
}

Result<bool, ConversionError> add_quadratic_term(zelqa::QuadraticTerms& terms, const AF::SumEntry& e) {
  const std::optional<QuadraticTerm> term = quadratic_term(e);
  if (!term) return false;
  auto status = zelqa::add_term(terms, term->key, term->coefficient);
  if (!status.ok()) return err(typing::from_coefficient_error(status.error()));
  return true;
}

// Below this many simple terms in a row, or fewer than the map holds, a
// sum's terms are added one by one.
constexpr std::size_t kBulkTerms = std::size_t{1} << 14;

// Appends the run of simple terms from entry k on to a Linear sum's terms
// in one go when none of their variables is in the map yet and none
// repeats: adding them one by one would then append each with its
// coefficient, in the same order. `end` is set to the end of the run. False
// (the map unchanged) otherwise, or when the run is too short to gain from
// it. Filled in entry order, the slots of a map of a million terms would
// cost a cache miss per term.
// A Quadratic sum's terms take a run of the entries quadratic_term reads
// the same way.
template <class Terms, class TermOf>
bool append_new_terms(Terms& terms, const std::vector<AF::SumEntry>& entries, std::size_t k, std::size_t& end,
                      TermOf term_of) {
  end = k;
  if (entries.size() - k < kBulkTerms || entries.size() - k < terms.size()) return false;
  const std::size_t mark = terms.size();
  for (; end < entries.size(); ++end) {
    const auto term = term_of(entries[end]);
    if (!term) break;
    terms.append_unchecked(term->first, term->second);
  }
  if (end - k < kBulkTerms || end - k < mark) {
    terms.drop_appended(mark);
    return false;
  }
  return terms.index_appended(mark);
}

bool append_new_terms(zelqa::LinearTerms& terms, const std::vector<AF::SumEntry>& entries, std::size_t k,
                      std::size_t& end) {
  return append_new_terms(terms, entries, k, end,
                          [](const AF::SumEntry& e) -> std::optional<std::pair<zelqa::LinearTermKey, double>> {
                            const std::optional<SimpleTerm> term = simple_term(e);
                            if (!term) return std::nullopt;
                            return std::pair(zelqa::LinearTermKey::variable(term->id), term->coefficient);
                          });
}

bool append_new_terms(zelqa::QuadraticTerms& terms, const std::vector<AF::SumEntry>& entries, std::size_t k,
                      std::size_t& end) {
  return append_new_terms(terms, entries, k, end,
                          [](const AF::SumEntry& e) -> std::optional<std::pair<zelqa::QuadraticTermKey, double>> {
                            const std::optional<QuadraticTerm> term = quadratic_term(e);
                            if (!term) return std::nullopt;
                            return std::pair(term->key, term->coefficient);
                          });
}

// A sum buffer converted as the AssocOp(Add) node it stands for, by the
// same steps as the walk below takes over that node: the first operand
// converted, then by turns the simple terms that follow added into its map
// while it is a Linear function with terms, and the next operand converted
// in full and added as a function. A Quadratic sum with terms takes simple
// terms and products of two variables, alone or with a number, into its map
// the same way (quadratic_term), a long run of new keys in one go. The map
// is given room for every entry left once it exists; room changes no
// term's order.
FunctionConversionResult convert_sum_buffer(const AF::SumBuffer& sum) {
  const auto& entries = sum.entries;
  if (entries.empty()) throw InternalError("sum buffer without operands");
  auto first = convert_sum_entry(entries[0]);
  if (!first.ok()) return first;
  Function acc = std::move(first).value();
  const bool simple_terms = !reference_evaluation();
  bool reserved = false;
  bool quadratic_reserved = false;
  std::size_t bulk_tried_to = 0;  // entries before it were looked at for append_new_terms
  std::size_t k = 1;
  // Once the map has terms, room for every entry left, and a long run of
  // new keys from entry k on in one go.
  const auto take_run = [&](auto* map, bool& room) {
    if (map == nullptr || map->empty()) return;
    if (!room) {
      map->reserve(map->size() + (entries.size() - k));
      room = true;
    }
    if (k < bulk_tried_to) return;
    std::size_t end = k;
    const bool appended = append_new_terms(*map, entries, k, end);
    bulk_tried_to = std::max(end, k + 1);
    if (appended) k = end;
  };
  while (true) {
    zelqa::LinearTerms* terms = simple_terms ? acc.as_linear() : nullptr;
    take_run(terms, reserved);
    for (; terms != nullptr && k < entries.size() && !terms->empty(); ++k) {
      const std::optional<SimpleTerm> term = simple_term(entries[k]);
      if (!term) break;
      auto status = zelqa::add_term(*terms, zelqa::LinearTermKey::variable(term->id), term->coefficient);
      if (!status.ok()) return err(typing::from_coefficient_error(status.error()));
    }
    zelqa::QuadraticTerms* quadratic = simple_terms ? acc.as_quadratic() : nullptr;
    take_run(quadratic, quadratic_reserved);
    for (; quadratic != nullptr && k < entries.size() && !quadratic->empty(); ++k) {
      auto added = add_quadratic_term(*quadratic, entries[k]);
      if (!added.ok()) return err(std::move(added).error());
      if (!added.value()) break;
    }
    if (k == entries.size()) return acc;
    auto next = convert_sum_entry(entries[k]);
    if (!next.ok()) return next;
    auto status = acc.add_in_place(std::move(next).value());
    if (!status.ok()) return sdk_failure<Function>(status.error());
    ++k;
  }
}

Function pop(std::vector<Function>& results) {
  if (results.empty()) throw InternalError("function conversion lost an operand");
  Function f = std::move(results.back());
  results.pop_back();
  return f;
}

}  // namespace

FunctionConversionResult number_into_zelqa_function(const Number& n) {
  if (const auto* i = std::get_if<std::int64_t>(&n.value())) {
    if (*i == 0) return Function::zero();
    return coefficient_function(static_cast<double>(*i));
  }
  const double x = std::get<double>(n.value());
  if (std::fabs(x) < kZeroThreshold) return Function::zero();
  return coefficient_function(x);
}

Result<double, ConversionError> number_into_constant(const Number& n) {
  // A non-zero integer is a finite, non-zero coefficient.
  if (const auto* i = std::get_if<std::int64_t>(&n.value())) return static_cast<double>(*i);
  const double x = std::get<double>(n.value());
  if (std::fabs(x) < kZeroThreshold) return 0.0;
  auto c = zelqa::Coefficient::try_from(x);
  if (!c.ok()) return sdk_failure<double>(c.error());
  return c.value().value();
}

Result<double, ConversionError> as_constant_coefficient(const Function& f) {
  switch (f.kind()) {
    case Function::Kind::Constant:
      return f.constant_value();
    case Function::Kind::Zero:
      return err(ConversionError::could_not_convert("the constant zero", "a non-zero coefficient"));
    default:
      return err(ConversionError::could_not_convert("an expression containing decision variables",
                                                    "a constant coefficient"));
  }
}

FunctionConversionResult function_power(Function f, std::uint64_t n) {
  if (n == 0) return coefficient_function(1.0);
  if (n == 1) return f;
  if (n % 2 == 1) {
    auto rest = function_power(f, n - 1);
    if (!rest.ok()) return rest;
    return multiply(std::move(f), std::move(rest).value());
  }
  auto half = function_power(std::move(f), n / 2);
  if (!half.ok()) return half;
  Function h = std::move(half).value();
  Function copy = h;
  return multiply(std::move(h), std::move(copy));
}

FunctionConversionResult into_zelqa_function(const ArithmeticFunction& f) {
  std::vector<ConversionFrame> stack;
  stack.push_back(ConversionFrame{&f});
  std::vector<Function> results;
  std::vector<Accumulator> accumulators;
  while (!stack.empty()) {
    ConversionFrame& top = stack.back();
    const AF& node = *top.node;
    const std::size_t step = top.step++;
    switch (node.kind()) {
      case AF::Kind::DecVar:
        results.push_back(Function::variable(zelqa::VariableID(node.as_dec_var()->value)));
        stack.pop_back();
        break;
      case AF::Kind::Constant: {
        auto c = number_into_zelqa_function(*node.as_constant());
        if (!c.ok()) return c;
        results.push_back(std::move(c).value());
        stack.pop_back();
        break;
      }
      case AF::Kind::Unary: {
        const auto& u = *node.as_unary();
        if (step == 0) {
          stack.push_back(ConversionFrame{&boxed_operand(u.operand)});
          break;
        }
        auto r = convert_unary(u.op, pop(results));
        if (!r.ok()) return r;
        results.push_back(std::move(r).value());
        stack.pop_back();
        break;
      }
      case AF::Kind::NonAssocBinary: {
        const auto& b = *node.as_non_assoc();
        if (step < 2) {
          stack.push_back(ConversionFrame{step == 0 ? &boxed_operand(b.lhs) : &boxed_operand(b.rhs)});
          break;
        }
        Function rhs = pop(results);
        Function lhs = pop(results);
        auto r = convert_non_assoc(b.op, std::move(lhs), std::move(rhs));
        if (!r.ok()) return r;
        results.push_back(std::move(r).value());
        stack.pop_back();
        break;
      }
      case AF::Kind::AssocOp: {
        // The flat forms of a sum and a product convert whole.
        const AF::SumBuffer* sum = node.as_sum_buffer();
        const AF::ScaledVar* s = node.as_scaled_var();
        if (sum != nullptr || s != nullptr) {
          auto r = sum != nullptr ? convert_sum_buffer(*sum) : convert_scaled_var(*s);
          if (!r.ok()) return r;
          results.push_back(std::move(r).value());
          stack.pop_back();
          break;
        }
        const auto& a = *node.as_assoc();
        if (a.operands.empty()) throw InternalError("associative arithmetic node without operands");
        if (step == 0) accumulators.emplace_back();
        std::size_t next = step;
        if (step > 0) {
          auto st = accumulate(a.kind, accumulators.back(), pop(results), step - 1);
          if (!st.ok()) return err(std::move(st).error());
          if (a.kind == AssocOpKind::Add && !reference_evaluation()) {
            auto skipped = add_simple_terms(a.operands, step, accumulators.back().function);
            if (!skipped.ok()) return err(std::move(skipped).error());
            next = skipped.value();
            top.step += next - step;
          }
        }
        if (next < a.operands.size()) {
          stack.push_back(ConversionFrame{&a.operands[next]});  // `top` is not used after this
          break;
        }
        auto r = finish_assoc(a.kind, std::move(accumulators.back()));
        accumulators.pop_back();
        if (!r.ok()) return r;
        results.push_back(std::move(r).value());
        stack.pop_back();
        break;
      }
    }
  }
  if (results.size() != 1) throw InternalError("function conversion ended with a wrong number of results");
  return std::move(results.back());
}

}  // namespace corvane::compiler
