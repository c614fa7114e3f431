// The two vocabularies, their list-sort tables and the resolution of field
// types.
#include "corvane_sarvik/vocabulary/vocabulary.h"

#include <array>

#include "corvane_sarvik/type_passes.h"
#include "support/print_quote.h"

namespace corvane::sarvik_vocabulary {

namespace {

using Id = TypeIdentity;
using sarvik_conversion::TypeMatcher;

// Maps reflected Rust-like types to engine sort names for two universes, analysis and LaTeX. A
// vocabulary row ties a type's name and argument count to a sort and an identity; list sorts are
// then found by the identity of the element, not by its sort name. Resolving a field strips boxes,
// replaces Self, and tries primitives, rows, lists and ordered floats in that order. The tables
// are rebuilt on each request and nothing is shared between calls, but a vocabulary must be paired
// with the list sorts of its own universe.
VocabularyRow row(std::string name, std::optional<std::size_t> arg_count, std::string sort, Id identity) {
  return VocabularyRow{TypeMatcher{std::move(name), arg_count}, std::move(sort), identity};
}

// Indexed by the numeric value of the identity, so the order must follow the enumerators: "String"
// sits at index 6, which has to be the value of Id::Text. Too few names would still compile and
// leave empty entries at the end.
constexpr std::array<std::string_view, 36> kIdentityNames{
    "Var",           "Comprehension",       "Condition",          "MathPrimOp",         "OverloadedFoldOp",
    "MathBinOp",     "String",              "CVType",             "OptionalCVType",     "NoExt",
    "Nonce",         "Idx",                 "VarCantHappen",      "ConstraintDomain",   "ConstraintSource",
    "ConstraintSources", "ConstraintInstance", "ConstraintInstances", "ConstraintHint", "Variables",
    "CVExpr",        "CVExprPair",          "ScalarKind",         "Stage",              "ArrayDim",
    "SubscriptStyle", "RawLaTeX",           "SetKind",            "Vec<SubscriptStyle>",
    "Comprehension<LaTeXExtension>", "Condition<LaTeXExtension>", "CVType<LaTeXExtension>",
    "OptionalCVType<LaTeXExtension>", "CVExpr<LaTeXExtension>", "CVExprPair<LaTeXExtension>",
    "ArrayDim<LaTeXExtension>"};

// One segment, no leading `::`, no qualified self, no arguments.
bool is_plain_name(const vornith::TypeExpr& type) {
  if (!type.is_path() || type.leading_colon() || type.qself_position() || type.segments().size() != 1) return false;
  // Reads segment 0 only after the line above has established that there is exactly one.
  return type.segments()[0].args == vornith::PathSegment::Args::None;
}

// Scans in table order, so the first matching row wins. The pointer refers into `vocabulary` and
// is valid only as long as that table is; null means no row matched.
const VocabularyRow* find_row(const Vocabulary& vocabulary, const vornith::TypeExpr& type) {
  for (const VocabularyRow& entry : vocabulary) {
    if (entry.matcher.matches(type)) return &entry;
  }
  return nullptr;
}

std::optional<std::string> primitive_sort(const vornith::TypeExpr& type) {
  // Arguments or a longer path rule a type out, so `Vec<f64>` and `std::string::String` are not
  // primitives even though their parts look familiar.
  if (!is_plain_name(type)) return std::nullopt;
  // The temporary table lives until the loop ends, and the returned sort is a copy, so nothing
  // refers to it afterwards.
  for (auto& [name, sort] : primitive_sorts()) {
    if (name == type.segments()[0].ident) return sort;
  }
  return std::nullopt;
}

// The one type argument of a one-segment `name<E>`, or null.
const vornith::TypeExpr* single_argument(const vornith::TypeExpr& type, std::string_view name) {
  if (!type.is_path() || type.leading_colon() || type.qself_position() || type.segments().size() != 1) return nullptr;
  const vornith::PathSegment& segment = type.segments()[0];
  // The argument must be a type: a lifetime or constant argument, or a second argument, gives
  // null.
  if (segment.ident != name || segment.args != vornith::PathSegment::Args::Angle || segment.generic_args.size() != 1 ||
      segment.generic_args[0].kind != vornith::GenericArg::Kind::Type) {
    return nullptr;
  }
  // Points into `type`, so the caller must keep that expression alive and unmodified while using
  // the result.
  return &type.children()[0];
}

}  // namespace

// Unchecked index: the identity must be a declared enumerator with a name in the table. The view
// refers to static text and does not expire.
std::string_view identity_name(TypeIdentity identity) { return kIdentityNames[static_cast<std::size_t>(identity)]; }

// The three extension names at the end all lead to NoExt. String needs a row although it is also a
// primitive, because the element of a `Vec` is looked up among rows only.
Vocabulary analysis_vocabulary() {
  return {
      row("Var", std::nullopt, "Variable", Id::Var),
      row("Comprehension", 1, "Comprehension", Id::Comprehension),
      row("Condition", 1, "Condition", Id::Condition),
      row("MathPrimOp", std::nullopt, "PrimOp", Id::MathPrimOp),
      row("OverloadedFoldOp", std::nullopt, "FoldOp", Id::OverloadedFoldOp),
      row("MathBinOp", std::nullopt, "BinOp", Id::MathBinOp),
      row("String", std::nullopt, "String", Id::Text),
      row("CVType", 1, "Type", Id::CVType),
      row("OptionalCVType", 1, "OptionalType", Id::OptionalCVType),
      row("String", std::nullopt, "String", Id::Text),
      row("NoExt", std::nullopt, "NoExt", Id::NoExt),
      row("Nonce", std::nullopt, "Nonce", Id::Nonce),
      row("Idx", std::nullopt, "Idx", Id::Idx),
      row("VarCantHappen", std::nullopt, "VarCantHappen", Id::VarCantHappen),
      row("ConstraintDomain", std::nullopt, "ConstraintDomain", Id::ConstraintDomain),
      row("ConstraintSource", std::nullopt, "ConstraintSource", Id::ConstraintSource),
      row("ConstraintSources", std::nullopt, "ConstraintSources", Id::ConstraintSources),
      row("ConstraintInstance", std::nullopt, "ConstraintInstance", Id::ConstraintInstance),
      row("ConstraintInstances", std::nullopt, "ConstraintInstances", Id::ConstraintInstances),
      row("ConstraintHint", std::nullopt, "ConstraintHint", Id::ConstraintHint),
      row("Variables", std::nullopt, "Variables", Id::Variables),
      row("CVExpr", 1, "Expr", Id::CVExpr),
      row("CVExprPair", 1, "ExprPair", Id::CVExprPair),
      row("ScalarKind", std::nullopt, "ScalarKind", Id::ScalarKind),
      row("Stage", std::nullopt, "Stage", Id::Stage),
      row("ArrayDim", 1, "ArrayDim", Id::ArrayDim),
      row("XBelongTo", std::nullopt, "NoExt", Id::NoExt),
      row("XCVExpr", std::nullopt, "NoExt", Id::NoExt),
      row("XSubscript", std::nullopt, "NoExt", Id::NoExt),
  };
}

// Sort names largely repeat those of analysis, but the generic types carry Latex identities:
// CVExpr is "Expr" in both, yet Id::LatexCVExpr here. Raw LaTeX has the sort String under its own
// identity, so `Vec<String>` finds "Strs" while `Vec<RawLaTeX>` finds no list sort. The constraint
// records have no rows here and do not resolve.
Vocabulary latex_vocabulary() {
  return {
      row("Var", std::nullopt, "Variable", Id::Var),
      row("Comprehension", 1, "Comprehension", Id::LatexComprehension),
      row("Condition", 1, "Condition", Id::LatexCondition),
      row("MathPrimOp", std::nullopt, "PrimOp", Id::MathPrimOp),
      row("OverloadedFoldOp", std::nullopt, "FoldOp", Id::OverloadedFoldOp),
      row("MathBinOp", std::nullopt, "BinOp", Id::MathBinOp),
      row("SubscriptStyle", std::nullopt, "SubscriptStyle", Id::SubscriptStyle),
      row("String", std::nullopt, "String", Id::Text),
      row("CVType", 1, "Type", Id::LatexCVType),
      row("OptionalCVType", 1, "OptionalType", Id::LatexOptionalCVType),
      row("RawLaTeX", std::nullopt, "String", Id::RawLaTeX),
      row("String", std::nullopt, "String", Id::Text),
      row("Nonce", std::nullopt, "Nonce", Id::Nonce),
      row("Idx", std::nullopt, "Idx", Id::Idx),
      row("CVExpr", 1, "Expr", Id::LatexCVExpr),
      row("CVExprPair", 1, "ExprPair", Id::LatexCVExprPair),
      row("SetKind", std::nullopt, "SetKind", Id::SetKind),
      row("ScalarKind", std::nullopt, "ScalarKind", Id::ScalarKind),
      row("Stage", std::nullopt, "Stage", Id::Stage),
      row("ArrayDim", 1, "ArrayDim", Id::LatexArrayDim),
      row("XBelongTo", std::nullopt, "SetKind", Id::SetKind),
      row("XCVExpr", std::nullopt, "String", Id::RawLaTeX),
      row("XSubscript", std::nullopt, "SubscriptStyles", Id::SubscriptStyles),
  };
}

// Unsigned types share the signed i64 sort, so a value above 2^63 - 1 has no direct
// representation. A primitive not listed, such as i32, has no sort.
PrimitiveTable primitive_sorts() {
  return {{"i64", "i64"},  {"u64", "i64"},       {"usize", "i64"},    {"f64", "f64"},
          {"bool", "bool"}, {"String", "String"}, {"Symbol", "String"}};
}

// Only these element types may appear in a `Vec` field; `Vec<Var>` has a row for its element but
// no list sort, and fails to resolve.
ListSortTable analysis_list_sorts() {
  return {{Id::Condition, "Conditions"}, {Id::Text, "Strs"},           {Id::CVType, "Types"},
          {Id::CVExpr, "Exprs"},         {Id::CVExprPair, "ExprPairs"}, {Id::ArrayDim, "ArrayDims"}};
}

// Keys are the Latex identities, so combining this table with the analysis vocabulary would lose
// `Vec<CVExpr<X>>` while `Vec<String>` still resolved.
ListSortTable latex_list_sorts() {
  return {{Id::LatexCondition, "Conditions"}, {Id::SubscriptStyle, "SubscriptStyles"},
          {Id::Text, "Strs"},                 {Id::LatexCVType, "Types"},
          {Id::LatexCVExpr, "Exprs"},         {Id::LatexCVExprPair, "ExprPairs"},
          {Id::LatexArrayDim, "ArrayDims"}};
}

// Rows appear in table order as (matcher, ("sort", identity)), with the sort quoted and the
// identity bare; an empty vocabulary gives [].
std::string vocabulary_debug_string(const Vocabulary& vocabulary) {
  std::string out = "[";
  for (std::size_t i = 0; i < vocabulary.size(); ++i) {
    const VocabularyRow& entry = vocabulary[i];
    if (i > 0) out += ", ";
    out += "(" + entry.matcher.debug_string() + ", (" + corvane::quoted(entry.sort) + ", " +
           std::string(identity_name(entry.identity)) + "))";
  }
  out += "]";
  return out;
}

// Rows come before primitives, the reverse of the field lookup. The type is taken as it stands:
// boxes, Self and `Vec` are not interpreted here, so fields need sort_of_field_type.
std::optional<std::string> lookup_sort(const Vocabulary& vocabulary, const vornith::TypeExpr& type) {
  if (const VocabularyRow* found = find_row(vocabulary, type)) return found->sort;
  return primitive_sort(type);
}

std::optional<std::string> sort_of_field_type(const Vocabulary& vocabulary, const ListSortTable& list_sorts,
                                              const vornith::TypeExpr& field_type,
                                              const vornith::ReflectedType& declaring) {
  // A copy, because both passes below rewrite the expression in place and the caller's field type
  // must stay as declared.
  vornith::TypeExpr type = field_type;
  sarvik_conversion::BoxUnwrapper().visit_type_mut(type);
  // Self means the type that declares the field: `Vec<Self>` ends as "Exprs" inside CVExpr but as
  // "Types" inside CVType. Both passes must precede the lookups, since neither Box nor Self has a
  // row.
  sarvik_conversion::SelfReplacer(declaring.self_type()).visit_type_mut(type);
  if (auto sort = primitive_sort(type)) return sort;
  if (const VocabularyRow* found = find_row(vocabulary, type)) return found->sort;
  if (const vornith::TypeExpr* element = single_argument(type, "Vec")) {
    // Uses rows alone, so `Vec<bool>` fails here: bool has a sort but no identity to search the
    // list sorts by.
    const VocabularyRow* element_row = find_row(vocabulary, *element);
    if (element_row == nullptr) return std::nullopt;
    for (auto& [identity, sort] : list_sorts) {
      // Compares identities because sorts can coincide: in LaTeX, String and RawLaTeX are both
      // "String", and only the former has a list sort.
      if (identity == element_row->identity) return sort;
    }
    return std::nullopt;
  }
  // `OrderedFloat<f64>` has no row for its argument, so the lookup falls to the primitive table
  // and gives "f64". The argument gets the simple lookup only, so a `Vec` inside it would not
  // resolve.
  if (const vornith::TypeExpr* inner = single_argument(type, "OrderedFloat")) return lookup_sort(vocabulary, *inner);
  return std::nullopt;
}

// Builds the whole vocabulary for one lookup; the result owns its string, so it outlives that
// table.
std::optional<std::string> analysis_lookup_sort(const vornith::TypeExpr& type) {
  return lookup_sort(analysis_vocabulary(), type);
}
// The constraint records resolve in the analysis counterpart but give nothing here.
std::optional<std::string> latex_lookup_sort(const vornith::TypeExpr& type) {
  return lookup_sort(latex_vocabulary(), type);
}
// Pairs the analysis vocabulary with the analysis list sorts; the identities of the two must agree
// or `Vec` fields stop resolving.
std::optional<std::string> analysis_sort_of_field_type(const vornith::TypeExpr& field_type,
                                                       const vornith::ReflectedType& declaring) {
  return sort_of_field_type(analysis_vocabulary(), analysis_list_sorts(), field_type, declaring);
}
// For the same declaration the result can differ from analysis: the name XSubscript gives
// "SubscriptStyles" here and "NoExt" there.
std::optional<std::string> latex_sort_of_field_type(const vornith::TypeExpr& field_type,
                                                    const vornith::ReflectedType& declaring) {
  return sort_of_field_type(latex_vocabulary(), latex_list_sorts(), field_type, declaring);
}

}  // namespace corvane::sarvik_vocabulary
