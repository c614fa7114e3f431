// The operator vocabularies' terms, with their constructor names built
// once from the values' names.
#include "corvane_sarvik/operator_terms.h"

#include <array>

namespace corvane::sarvik_conversion {
namespace operator_terms_detail {

// The constructors and reader shapes of one vocabulary, in value order.
template <class Op, int N>
struct Vocabulary {
  std::array<std::string, N> constructors;
  std::array<VariantShape, N> shapes;

  // The cast needs the operators' values to run from 0 to N - 1 without gaps, since the loop
  // counter stands in for the value itself.
  explicit Vocabulary(char prefix) {
    for (int i = 0; i < N; ++i) {
      const std::string_view name = sarvik_ast::name_of(static_cast<Op>(i));
      // The prefix keeps the two vocabularies apart where they share a name: one called Add would
      // become BAdd under 'B' and PAdd under 'P'.
      constructors[i] = std::string(1, prefix) + std::string(name);
      shapes[i] = VariantShape{constructors[i], name, 0};
    }
  }
};

const Vocabulary<sarvik_ast::MathBinOp, sarvik_ast::kMathBinOpCount>& bin_ops() {
  // Built at the first call and kept until the program ends, so the references handed out stay
  // valid; the language makes a concurrent first call wait for the construction.
  static const Vocabulary<sarvik_ast::MathBinOp, sarvik_ast::kMathBinOpCount> vocabulary('B');
  return vocabulary;
}

const Vocabulary<sarvik_ast::MathPrimOp, sarvik_ast::kMathPrimOpCount>& prim_ops() {
  static const Vocabulary<sarvik_ast::MathPrimOp, sarvik_ast::kMathPrimOpCount> vocabulary('P');
  return vocabulary;
}

}  // namespace operator_terms_detail

using operator_terms_detail::bin_ops;
using operator_terms_detail::prim_ops;

// The index is not checked, so op must be one of the counted values.
std::string constructor_name(sarvik_ast::MathBinOp op) { return bin_ops().constructors[static_cast<std::size_t>(op)]; }
std::string constructor_name(sarvik_ast::MathPrimOp op) {
  return prim_ops().constructors[static_cast<std::size_t>(op)];
}

sarvik::Expr Term<sarvik_ast::MathBinOp>::to_expr(sarvik_ast::MathBinOp value) {
  return nullary(bin_ops().constructors[static_cast<std::size_t>(value)]);
}
ConversionResult<sarvik_ast::MathBinOp> Term<sarvik_ast::MathBinOp>::from_term(const sarvik::TermDag& dag,
                                                                             sarvik::TermId id) {
  VariantMatch match = CORVANE_TRY(read_enum(dag, id, bin_ops().shapes, "MathBinOp"));
  // Shape i was made from value i, so the matched position is the value: index 3 gives back the
  // operator that to_expr writes with constructors[3].
  return static_cast<sarvik_ast::MathBinOp>(match.index);
}

sarvik::Expr Term<sarvik_ast::MathPrimOp>::to_expr(sarvik_ast::MathPrimOp value) {
  // Shares its table with from_term, so a renamed operator changes in both directions at once.
  return nullary(prim_ops().constructors[static_cast<std::size_t>(value)]);
}
ConversionResult<sarvik_ast::MathPrimOp> Term<sarvik_ast::MathPrimOp>::from_term(const sarvik::TermDag& dag,
                                                                               sarvik::TermId id) {
  VariantMatch match = CORVANE_TRY(read_enum(dag, id, prim_ops().shapes, "MathPrimOp"));
  return static_cast<sarvik_ast::MathPrimOp>(match.index);
}

}  // namespace corvane::sarvik_conversion
