// Decoding of the nodes, compiled once for each universe. One level of
// recursion per expression or type; list chains are walked by
// vec_from_term's loop.
#include "corvane_sarvik/node_decoding.h"

#include <array>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane_sarvik/node_nesting.h"
#include "corvane_sarvik/operator_terms.h"
#include "corvane_sarvik/term/latex_terms.h"
#include "corvane_sarvik/term/leaf_terms.h"
#include "corvane_sarvik/term/list_decode.h"
#include "corvane_sarvik/term/optional_type.h"
#include "support/deep_stack.h"

namespace corvane::sarvik_conversion {
namespace node_decoding_detail {

using sarvik::TermDag;
using sarvik::TermId;
using namespace sarvik_ast;

// The constructors in declaration order; the order of the rows is the
// order of the variants, so a match's index picks the variant.
constexpr std::array<VariantShape, 19> kExprShapes{{
    {"Var", "Var", 1},           {"FVar", "FVar", 1},
    {"Scalar", "Scalar", 1},     {"Str", "Str", 1},
    {"Bool", "Bool", 1},         {"Nothing", "Nothing", 0},
    {"Tuple", "Tuple", 1},       {"List", "List", 1},
    {"Dict", "Dict", 1},         {"SetComprehension", "SetComprehension", 2},
    {"Slice", "Slice", 3},       {"Call", "Call", 2},
    {"Fold", "Fold", 3},         {"Bin", "Bin", 3},
    {"Lam", "Lam", 3},           {"App", "App", 2},
    {"Subscript", "Subscript", 3}, {"Sig", "Sig", 2},
    {"Ext", "Ext", 1},
}};

// The third number is the argument count read_enum is given for the row. condition() switches on
// the row index: 0 is Let, 1 is BelongTo, and 2 falls to its default as SuchThat. A row inserted
// or moved here must be matched by the cases there.
constexpr std::array<VariantShape, 3> kConditionShapes{{{"Let", "Let", 2}, {"BelongTo", "BelongTo", 3},
                                                        {"SuchThat", "SuchThat", 1}}};

// ArityMismatch names a type's variant without its "Ty".
constexpr std::array<VariantShape, 17> kTypeShapes{{
    {"BoolTy", "Bool", 0},          {"StringTy", "String", 0},
    {"LiteralStringTy", "LiteralString", 1}, {"CategoryLabelTy", "CategoryLabel", 1},
    {"ScalarTy", "Scalar", 2},      {"RangeNatTy", "RangeNat", 1},
    {"ElementOfTy", "ElementOf", 1}, {"ArrayLikeTy", "ArrayLike", 3},
    {"TotalDictTy", "TotalDict", 2}, {"PartialDictTy", "PartialDict", 2},
    {"TupleTy", "Tuple", 1},        {"SetTy", "Set", 1},
    {"ArrowTy", "Arrow", 2},        {"ComparisonTy", "Comparison", 2},
    {"BottomTy", "Bottom", 0},      {"SliceTy", "Slice", 0},
    {"OtherTy", "Other", 1},
}};

// dim() tests index 0 and then 1, and treats whatever remains as AtMost, so a fourth row would
// decode as AtMost until dim() gets a branch for it.
constexpr std::array<VariantShape, 3> kDimShapes{{{"InferredFromData", "InferredFromData", 0},
                                                  {"Fixed", "Fixed", 1}, {"AtMost", "AtMost", 1}}};

// The extension slots.
template <class T>
struct Slot {
  // By default a slot's type has a Term reader of its own, and the call is passed straight to it.
  static ConversionResult<T> from_term(const TermDag& dag, TermId id) { return Term<T>::from_term(dag, id); }
};
// A list of styles is read through a list sort instead of a single Term reader. Expr case 16 lands
// here when the universe's Subscript type is this vector, without having to know which universe it
// is decoding.
template <>
struct Slot<std::vector<ast::SubscriptStyle>> {
  static ConversionResult<std::vector<ast::SubscriptStyle>> from_term(const TermDag& dag, TermId id) {
    return vec_from_term(subscript_styles_list_sort(), dag, id, &Term<ast::SubscriptStyle>::from_term);
  }
};

// A recursive descent over the term DAG, with one method per node kind. The methods call each
// other: expr() reaches type() through Sig and Lam, type() reaches expr() through RangeNat and
// ElementOf, and condition(), pair() and dim() lead back into one of the two. The only state is
// the DAG reference, so a Decoder is cheap to create. Start it inside decode_deep, which provides
// the stack for the recursion.
template <class X>
class Decoder {
 public:
  // The DAG is borrowed and must outlive the decoder; the entry points below use a temporary
  // Decoder within a single call.
  explicit Decoder(const TermDag& dag) : dag_(dag) {}

  // Matches the head against kExprShapes, then decodes the arguments into locals and moves them
  // into the node. CORVANE_TRY leaves the method at the first failure, so no partly filled node is
  // ever made.
  ConversionResult<CVExpr<X>> expr(TermId id) {
    // Only expr() and type() check the stack. That is enough because condition(), pair() and dim()
    // do not call themselves or each other; a deep term has to pass through one of the two checked
    // methods on its way down.
    check_codec_stack("expression term");
    // The match carries the row index and the arguments. The count in the row is what makes the
    // fixed subscripts below valid: Slice is listed with 3, so case 10 may read a[0] to a[2].
    const VariantMatch match = CORVANE_TRY(read_enum(dag_, id, kExprShapes, "CVExpr"));
    const std::span<const TermId>& a = *match.args;
    using E = CVExpr<X>;
    // The case numbers are row positions in kExprShapes: Var is 0, Bin is 13, and Ext is 18 and
    // has no case of its own. A new row placed before Ext needs a case here, and the later cases
    // must be renumbered.
    switch (match.index) {
      case 0: return E::make(expr::Var{CORVANE_TRY(Term<Variable>::from_term(dag_, a[0]))});
      case 1: return E::make(expr::FVar{CORVANE_TRY(Term<Symbol>::from_term(dag_, a[0]))});
      case 2: return E::make(expr::Scalar{CORVANE_TRY(Term<double>::from_term(dag_, a[0]))});
      case 3: return E::make(expr::Str{CORVANE_TRY(Term<std::string>::from_term(dag_, a[0]))});
      case 4: return E::make(expr::Bool{CORVANE_TRY(Term<bool>::from_term(dag_, a[0]))});
      case 5: return E::make(expr::Nothing{});
      case 6: return E::make(expr::Tuple<X>{CORVANE_TRY(exprs(a[0]))});
      case 7: return E::make(expr::List<X>{CORVANE_TRY(exprs(a[0]))});
      // Entries are collected as a sequence of pairs; nothing here compares keys or merges equal
      // ones.
      case 8: return E::make(expr::Dict<X>{CORVANE_TRY(
          vec_from_term(expr_pairs_list_sort(), dag_, a[0], [this](const TermDag&, TermId i) { return pair(i); }))});
      case 9: {
        // Reading into a local first fixes which failure wins: if both the term and a condition
        // are malformed, the term's failure is returned and the conditions are not visited. The
        // other multi-argument cases follow the same pattern.
        E term = CORVANE_TRY(expr(a[0]));
        auto last = CORVANE_TRY(conditions(a[1]));
        return E::make(expr::SetComprehension<X>{std::move(term), std::move(last)});
      }
      case 10: {
        E start = CORVANE_TRY(expr(a[0]));
        E end = CORVANE_TRY(expr(a[1]));
        auto last = CORVANE_TRY(expr(a[2]));
        return E::make(expr::Slice<X>{std::move(start), std::move(end), std::move(last)});
      }
      case 11: {
        const MathPrimOp function = CORVANE_TRY(Term<MathPrimOp>::from_term(dag_, a[0]));
        auto last = CORVANE_TRY(exprs(a[1]));
        return E::make(expr::Call<X>{function, std::move(last)});
      }
      case 12: {
        const ast::OverloadedFoldOp op = CORVANE_TRY(Term<ast::OverloadedFoldOp>::from_term(dag_, a[0]));
        std::vector<Condition<X>> clauses = CORVANE_TRY(conditions(a[1]));
        auto last = CORVANE_TRY(expr(a[2]));
        return E::make(expr::Fold<X>{op, std::move(clauses), std::move(last)});
      }
      case 13: {
        // The operator sits between the operands in the term. With a good a[0], a bad operator in
        // a[1] and a bad a[2], the operator's failure is returned and a[2] is never decoded.
        E lhs = CORVANE_TRY(expr(a[0]));
        const MathBinOp op = CORVANE_TRY(Term<MathBinOp>::from_term(dag_, a[1]));
        auto last = CORVANE_TRY(expr(a[2]));
        return E::make(expr::Bin<X>{std::move(lhs), op, std::move(last)});
      }
      case 14: {
        E pattern = CORVANE_TRY(expr(a[0]));
        E body = CORVANE_TRY(expr(a[1]));
        // The third argument is an OptionalType term rather than a plain type, so it goes through
        // optional(); calling type() here would look for its head among the CVType constructors.
        auto last = CORVANE_TRY(optional(a[2]));
        return E::make(expr::Lam<X>{std::move(pattern), std::move(body), std::move(last)});
      }
      case 15: {
        E function = CORVANE_TRY(expr(a[0]));
        auto last = CORVANE_TRY(expr(a[1]));
        return E::make(expr::App<X>{std::move(function), std::move(last)});
      }
      case 16: {
        E base = CORVANE_TRY(expr(a[0]));
        std::vector<E> subscripts = CORVANE_TRY(exprs(a[1]));
        // The slot type comes from the universe X, so this line reads either a single Term or a
        // list of styles, depending on which Slot applies.
        auto last = CORVANE_TRY(Slot<typename X::Subscript>::from_term(dag_, a[2]));
        return E::make(expr::Subscript<X>{std::move(base), std::move(subscripts), std::move(last)});
      }
      case 17: {
        // The first argument is a type and the second an expression, the order in which the
        // encoder writes them.
        CVType<X> sig = CORVANE_TRY(type(a[0]));
        auto last = CORVANE_TRY(expr(a[1]));
        return E::make(expr::Sig<X>{std::move(sig), std::move(last)});
      }
      // Index 18, Ext. Whether the payload can be decoded at all is decided by the reader of the
      // universe's Ext type, not here.
      default: return E::make(expr::Ext<X>{CORVANE_TRY(Slot<typename X::Ext>::from_term(dag_, a[0]))});
    }
  }

  ConversionResult<Condition<X>> condition(TermId id) {
    const VariantMatch match = CORVANE_TRY(read_enum(dag_, id, kConditionShapes, "Condition"));
    const std::span<const TermId>& a = *match.args;
    switch (match.index) {
      case 0: {
        CVExpr<X> lhs = CORVANE_TRY(expr(a[0]));
        auto last = CORVANE_TRY(expr(a[1]));
        return Condition<X>{cond::Let<X>{std::move(lhs), std::move(last)}};
      }
      case 1: {
        CVExpr<X> element = CORVANE_TRY(expr(a[0]));
        CVExpr<X> set = CORVANE_TRY(expr(a[1]));
        auto last = CORVANE_TRY(Slot<typename X::BelongTo>::from_term(dag_, a[2]));
        return Condition<X>{cond::BelongTo<X>{std::move(element), std::move(set), std::move(last)}};
      }
      default: return Condition<X>{cond::SuchThat<X>{CORVANE_TRY(expr(a[0]))}};
    }
  }

  // A pair has a single constructor, so read_record hands back just the arguments and there is no
  // index to switch on. The head looked for is "MkCVExprPair", while "CVExprPair" is the name
  // passed for failures.
  ConversionResult<CVExprPair<X>> pair(TermId id) {
    const std::span<const TermId>* a = CORVANE_TRY(read_record(dag_, id, "MkCVExprPair", "CVExprPair", 2));
    CVExpr<X> key = CORVANE_TRY(expr((*a)[0]));
    auto last = CORVANE_TRY(expr((*a)[1]));
    return CVExprPair<X>{std::move(key), std::move(last)};
  }

  // The counterpart of expr() for types, with the same steps over kTypeShapes; index 16, Other, is
  // the default.
  ConversionResult<CVType<X>> type(TermId id) {
    check_codec_stack("type term");
    const VariantMatch match = CORVANE_TRY(read_enum(dag_, id, kTypeShapes, "CVType"));
    const std::span<const TermId>& a = *match.args;
    using T = CVType<X>;
    switch (match.index) {
      case 0: return T::make(ty::Bool{});
      case 1: return T::make(ty::String{});
      case 2: return T::make(ty::LiteralString{CORVANE_TRY(strs_from_term(dag_, a[0]))});
      case 3: return T::make(ty::CategoryLabel{CORVANE_TRY(Term<std::string>::from_term(dag_, a[0]))});
      case 4: {
        const ast::ScalarKind kind = CORVANE_TRY(Term<ast::ScalarKind>::from_term(dag_, a[0]));
        auto last = CORVANE_TRY(Term<ast::Stage>::from_term(dag_, a[1]));
        return T::make(ty::Scalar{kind, std::move(last)});
      }
      // The bound is an expression, so the recursion crosses from types back into expressions
      // here, as it does for ElementOf below.
      case 5: return T::make(ty::RangeNat<X>{CORVANE_TRY(expr(a[0]))});
      case 6: return T::make(ty::ElementOf<X>{CORVANE_TRY(expr(a[0]))});
      case 7: {
        T element = CORVANE_TRY(type(a[0]));
        // Each dimension goes through dim(), which may call type() again. For example, a shape
        // list of Fixed(t) and InferredFromData gives a two-entry vector in that order, with t
        // decoded on the way.
        std::vector<ArrayDim<X>> shape = CORVANE_TRY(
            vec_from_term(array_dims_list_sort(), dag_, a[1], [this](const TermDag&, TermId i) { return dim(i); }));
        auto last = CORVANE_TRY(Term<bool>::from_term(dag_, a[2]));
        return T::make(ty::ArrayLike<X>{std::move(element), std::move(shape), std::move(last)});
      }
      case 8: {
        // The element type comes first and the key type second, as the encoder writes them. Both
        // have the same C++ type, so swapping them would still compile and silently exchange keys
        // and elements; the same goes for PartialDict.
        T element = CORVANE_TRY(type(a[0]));
        auto last = CORVANE_TRY(type(a[1]));
        return T::make(ty::TotalDict<X>{std::move(element), std::move(last)});
      }
      case 9: {
        T element = CORVANE_TRY(type(a[0]));
        auto last = CORVANE_TRY(type(a[1]));
        return T::make(ty::PartialDict<X>{std::move(element), std::move(last)});
      }
      case 10: return T::make(ty::Tuple<X>{CORVANE_TRY(
          vec_from_term(types_list_sort(), dag_, a[0], [this](const TermDag&, TermId i) { return type(i); }))});
      case 11: return T::make(ty::Set<X>{CORVANE_TRY(type(a[0]))});
      case 12: {
        T domain = CORVANE_TRY(type(a[0]));
        auto last = CORVANE_TRY(type(a[1]));
        return T::make(ty::Arrow<X>{std::move(domain), std::move(last)});
      }
      case 13: {
        T lhs = CORVANE_TRY(type(a[0]));
        auto last = CORVANE_TRY(type(a[1]));
        return T::make(ty::Comparison<X>{std::move(lhs), std::move(last)});
      }
      case 14: return T::make(ty::Bottom{});
      case 15: return T::make(ty::Slice{});
      default: return T::make(ty::Other{CORVANE_TRY(Term<std::string>::from_term(dag_, a[0]))});
    }
  }

  // InferredFromData has no arguments, so it must return before the first argument is read. Fixed
  // and AtMost both hold one type, which is decoded once and then wrapped according to the index.
  ConversionResult<ArrayDim<X>> dim(TermId id) {
    const VariantMatch match = CORVANE_TRY(read_enum(dag_, id, kDimShapes, "ArrayDim"));
    if (match.index == 0) return ArrayDim<X>{dim::InferredFromData{}};
    CVType<X> t = CORVANE_TRY(type((*match.args)[0]));
    if (match.index == 1) return ArrayDim<X>{dim::Fixed<X>{std::move(t)}};
    return ArrayDim<X>{dim::AtMost<X>{std::move(t)}};
  }

  // OptionalTypeTerm tells none from some and takes the reader for the inner type as a template
  // parameter, which is why TypeCodec exists.
  ConversionResult<OptionalCVType<X>> optional(TermId id) {
    return OptionalTypeTerm<CVType<X>, TypeCodec>::from_term(dag_, id);
  }

 private:
  // Adapts type() to the static from_term form. The fresh Decoder holds only the DAG reference,
  // and the call runs on the current stack, so type()'s own stack check still covers it.
  struct TypeCodec {
    static ConversionResult<CVType<X>> from_term(const TermDag& dag, TermId id) { return Decoder(dag).type(id); }
  };

  // The lambda ignores the DAG it is handed because expr() uses dag_, which is the same object.
  ConversionResult<std::vector<CVExpr<X>>> exprs(TermId id) {
    return vec_from_term(exprs_list_sort(), dag_, id, [this](const TermDag&, TermId i) { return expr(i); });
  }
  ConversionResult<std::vector<Condition<X>>> conditions(TermId id) {
    return vec_from_term(conditions_list_sort(), dag_, id, [this](const TermDag&, TermId i) { return condition(i); });
  }

  const TermDag& dag_;
};

// Runs fn with a stack sized from the nesting of the term at id and the bytes allowed per level.
// The lambdas capture by reference, which holds because the result is returned only after the work
// has finished.
template <class Fn>
auto decode_deep(const TermDag& dag, TermId id, Fn fn) {
  return run_with_deep_stack([&] { return term_nesting_depth(dag, id); }, kNodeCodecStackBytesPerLevel, fn);
}

}  // namespace node_decoding_detail

using node_decoding_detail::decode_deep;
using node_decoding_detail::Decoder;

// The entry points measure the nesting once, for the whole term. Inside the walk the Decoder
// methods are called directly; going through these functions for sub-terms would measure the
// nesting again at every level.
template <class X>
ConversionResult<sarvik_ast::CVExpr<X>> cvexpr_from_term(const sarvik::TermDag& dag, sarvik::TermId id) {
  return decode_deep(dag, id, [&] { return Decoder<X>(dag).expr(id); });
}
template <class X>
ConversionResult<sarvik_ast::Condition<X>> condition_from_term(const sarvik::TermDag& dag, sarvik::TermId id) {
  return decode_deep(dag, id, [&] { return Decoder<X>(dag).condition(id); });
}
template <class X>
ConversionResult<sarvik_ast::CVExprPair<X>> cvexpr_pair_from_term(const sarvik::TermDag& dag, sarvik::TermId id) {
  return decode_deep(dag, id, [&] { return Decoder<X>(dag).pair(id); });
}
template <class X>
ConversionResult<sarvik_ast::CVType<X>> cvtype_from_term(const sarvik::TermDag& dag, sarvik::TermId id) {
  return decode_deep(dag, id, [&] { return Decoder<X>(dag).type(id); });
}
template <class X>
ConversionResult<sarvik_ast::ArrayDim<X>> array_dim_from_term(const sarvik::TermDag& dag, sarvik::TermId id) {
  return decode_deep(dag, id, [&] { return Decoder<X>(dag).dim(id); });
}
// Starts at optional(), so id must name the OptionalType term itself, not the type inside it.
template <class X>
ConversionResult<sarvik_ast::OptionalCVType<X>> optional_cvtype_from_term(const sarvik::TermDag& dag,
                                                                          sarvik::TermId id) {
  return decode_deep(dag, id, [&] { return Decoder<X>(dag).optional(id); });
}

// The templates are defined only in this source file, so other sources link against the instances
// made here. The list must match the extern declarations in node_decoding.h: an entry declared
// there but absent here leaves its users with an unresolved symbol.
#define CORVANE_SARVIK_NODE_DECODING(X)                                                                            \
  template ConversionResult<sarvik_ast::CVExpr<X>> cvexpr_from_term<X>(const sarvik::TermDag&, sarvik::TermId);    \
  template ConversionResult<sarvik_ast::Condition<X>> condition_from_term<X>(const sarvik::TermDag&,               \
                                                                             sarvik::TermId);                      \
  template ConversionResult<sarvik_ast::CVExprPair<X>> cvexpr_pair_from_term<X>(const sarvik::TermDag&,            \
                                                                                sarvik::TermId);                   \
  template ConversionResult<sarvik_ast::CVType<X>> cvtype_from_term<X>(const sarvik::TermDag&, sarvik::TermId);    \
  template ConversionResult<sarvik_ast::ArrayDim<X>> array_dim_from_term<X>(const sarvik::TermDag&,                \
                                                                            sarvik::TermId);                       \
  template ConversionResult<sarvik_ast::OptionalCVType<X>> optional_cvtype_from_term<X>(const sarvik::TermDag&,    \
                                                                                        sarvik::TermId);
// A further universe needs a line here and one beside the extern declarations in the header.
CORVANE_SARVIK_NODE_DECODING(sarvik_ast::AnalysisUniverse)
CORVANE_SARVIK_NODE_DECODING(sarvik_ast::LaTeXUniverse)
#undef CORVANE_SARVIK_NODE_DECODING

}  // namespace corvane::sarvik_conversion
