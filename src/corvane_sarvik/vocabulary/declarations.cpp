// The declaration texts.
#include "corvane_sarvik/vocabulary/declarations.h"

#include <fmt/format.h>

#include "support/internal_error.h"

namespace corvane::sarvik_vocabulary {

// Turns fixed Rust-like type texts into reflected types, one function per declared type. Each
// function hands its text to one shared parsing step, which adds the calling definition's position
// to a parse failure. No state is kept, so the functions can be called in any order and a text
// error shows only when its function runs. The attributes in the texts and the optional sort name
// must agree with the sort names in the vocabulary rows, and the variant names with the
// constructors that rules spell out.
vornith::ReflectedType reflected_type(std::string_view text, std::optional<std::string> sort_name,
                                      std::source_location where) {
  // Only InternalError gains the location; an exception of another type passes through unchanged.
  try {
    return vornith::ReflectedType(std::string(text), std::move(sort_name));
  } catch (const corvane::InternalError& error) {
    // The default `where` is evaluated at the call, so it names the definition function that holds
    // the text, not this wrapper. A caller that forwards through another helper has to pass its
    // own location on, or the helper's line is reported.
    throw corvane::InternalError(
        fmt::format("{} (type definition at {}:{})", error.what(), where.file_name(), where.line()));
  }
}

// No variant format is given, so the constructors are the bare names; the typing rules match
// `Static` by that spelling.
vornith::ReflectedType stage_definition() {
  // The `def` delimiter is needed here: the doc text contains `variable(s)` followed by a quote,
  // and a plain raw literal would end at that parenthesis and quote.
  return reflected_type(R"def(#[doc = " Expression mode"]
pub enum Stage {
    #[doc = " The expression does not contain any decision variable"]
    Static,
    #[doc = " The expression may include decision variable(s)"]
    Dynamic,
})def");
}

// The sort name comes in as an argument because the text has no name attribute; it must stay equal
// to the "FoldOp" of the vocabulary rows. The bare Sum, Prod, Min and Max stay distinct from PSum
// or BMax, which carry the prefixes of the operator enumerations.
vornith::ReflectedType overloaded_fold_op_definition() {
  return reflected_type("pub enum OverloadedFoldOp { Sum, Prod, Min, Max, }", "FoldOp");
}

// The typing rules call `Natural` and `Binary` by these bare names, so renaming a variant here
// means changing those rules too.
vornith::ReflectedType scalar_kind_definition() {
  return reflected_type("pub enum ScalarKind { Binary, Natural, Integer, #[default] Float, }");
}

// In the analysis vocabulary the extension names XBelongTo, XCVExpr and XSubscript all map to this
// sort, so an extension field there carries no data.
vornith::ReflectedType no_ext_definition() { return reflected_type("pub struct NoExt;"); }

// Field types must resolve through the vocabulary: `Vec<Self>` becomes "Exprs",
// `Vec<Condition<X>>` "Conditions", `Vec<CVExprPair<X>>` "ExprPairs" and `OrderedFloat<f64>`
// "f64". A new field of a type with no row, primitive or list sort would resolve to nothing. The
// list form chosen here has to agree with the "Exprs" entry of the list sorts.
vornith::ReflectedType cvexpr_definition() {
  return reflected_type(R"def(/// Expressions for e-graph interop, apart from the model's expressions:
/// they do not use the locally nameless representation, so every variable
/// carries a unique name and nothing is shadowed; the model's expressions
/// are too redundant; and these convert easily into engine expressions for
/// further optimisation, for readable output or for constraint detection.
#[test_eq(bound = "X: SarvikExtension")]
#[sarvik(custom_cost, universe, name = "Expr", vec_repr = list)]
pub enum CVExpr<X: SarvikExtension> {
    /// A named bound variable: the model's bound variable, given a name.
    #[from]
    Var(Var),
    /// A global free variable: the model's free variable.
    FVar(Symbol),
    #[from]
    Scalar(OrderedFloat<f64>),
    #[from]
    Str(String),
    #[from]
    Bool(bool),
    Nothing,
    Tuple(Vec<Self>),
    List(Vec<Self>),
    Dict(Vec<CVExprPair<X>>),
    SetComprehension { term: Box<Self>, conditions: Vec<Condition<X>> },
    Slice { start: Box<Self>, end: Box<Self>, step: Box<Self> },
    Call { function: MathPrimOp, args: Vec<Self> },
    Fold { operator: OverloadedFoldOp, conditions: Vec<Condition<X>>, body: Box<Self> },
    Bin { lhs: Box<Self>, operator: MathBinOp, rhs: Box<Self> },
    Lam { pattern: Box<Self>, body: Box<Self>, type_hint: Box<OptionalCVType<X>> },
    App { function: Box<Self>, arg: Box<Self> },
    Subscript { base: Box<Self>, subscripts: Vec<Self>, ext: Box<X::XSubscript> },
    Sig { sig: Box<CVType<X>>, body: Box<Self> },
    Ext(Box<X::XCVExpr>),
})def");
}

// `ext` depends on the universe: the XBelongTo row gives NoExt for analysis and SetKind for LaTeX.
// The list form matches the "Conditions" sort, which is built from cons cells.
vornith::ReflectedType condition_definition() {
  return reflected_type(R"def(/// A condition that can appear on the right-hand side of a comprehension
/// or a numeric fold.
#[test_eq(bound = "X: SarvikExtension")]
#[sarvik(vec_repr = list, custom_cost, universe)]
pub enum Condition<X: SarvikExtension> {
    /// A let statement: `let lhs = rhs`.
    #[sarvik(cost = 100)]
    Let { lhs: CVExpr<X>, rhs: CVExpr<X> },
    /// A membership test: `element in set`.
    BelongTo { element: CVExpr<X>, set: CVExpr<X>, ext: Box<X::XBelongTo> },
    /// Any other boolean condition.
    SuchThat(CVExpr<X>),
})def");
}

// Element type of the Dict expression. The name attribute yields "ExprPair", and lists of pairs
// use the vector form under "ExprPairs".
vornith::ReflectedType cvexpr_pair_definition() {
  return reflected_type(R"def(#[test_eq(bound = "X: SarvikExtension")]
#[sarvik(name = "ExprPair", vec_repr = vec)]
pub struct CVExprPair<X: SarvikExtension> { pub key: CVExpr<X>, pub value: CVExpr<X> })def");
}

// The fields become the sorts String, i64 and Nonce: Symbol and usize go through the primitive
// table, while the nonce has its own row. All three are part of the engine term, so two variables
// differing only in nonce are different terms.
vornith::ReflectedType var_definition() {
  return reflected_type(R"def(/// A bound variable of the e-graph. Global variables (placeholders,
/// decision variables) have suffix 0 and nonce 0.
#[getset(get_copy = "pub")]
#[sarvik(name = "Variable", custom_cost)]
pub struct Var {
    /// The name as written, without suffix.
    pub name: Symbol,
    /// Tells apart variables of the same name within one scope; kept for
    /// each sub-expression.
    pub suffix: usize,
    /// Tells apart variables of the same name in different scopes, such as
    /// one of a constraint and one of the objective, so that the engine
    /// never unifies them; drawn at random for each engine instance.
    pub nonce: Nonce,
})def");
}

// A sort of its own rather than a plain i64, so a suffix and a nonce cannot stand in for each
// other in a term.
vornith::ReflectedType nonce_definition() {
  return reflected_type(R"def(/// Distinguishes variables of the same name in different scopes, inside
/// the engine only: nonces are drawn at random, so they cannot take part in
/// an equality or a hash that must be reproducible on the host. They still
/// compare by value, because the engine's ordered sets must tell such
/// variables apart; the equality that ignores them is `TestEq`.
#[repr(transparent)]
pub struct Nonce(pub i64);)def");
}

// Same shape as Nonce but a separate sort, so the two do not mix although both wrap an i64.
vornith::ReflectedType idx_definition() { return reflected_type("pub struct Idx(pub i64);"); }

// The format appends Ty, which gives the ScalarTy, RangeNatTy, ArrayLikeTy and SetTy that the
// typing rules match, and keeps the Bool, Tuple and Slice types apart from the expression variants
// of the same names. Those rules pass arguments by position, so the order kind, mode and the order
// element, shape, jagged must not change. Types hold expressions and expressions hold types, so
// neither sort can be declared entirely before the other.
vornith::ReflectedType cvtype_definition() {
  return reflected_type(R"def(#[test_eq()]
#[sarvik(name = "Type", variant_format = "{}Ty", vec_repr = vec)]
pub enum CVType<X: SarvikExtension> {
    Bool,
    String,
    LiteralString(Vec<String>),
    CategoryLabel(String),
    Scalar { kind: ScalarKind, mode: Stage },
    RangeNat(Box<CVExpr<X>>),
    ElementOf(Box<CVExpr<X>>),
    ArrayLike { element: Box<Self>, shape: Vec<ArrayDim<X>>, jagged: bool },
    TotalDict { element: Box<Self>, keys: Box<Self> },
    PartialDict { element: Box<Self>, keys: Box<Self> },
    Tuple(Vec<Self>),
    Set(Box<Self>),
    Arrow { domain: Box<Self>, codomain: Box<Self> },
    Comparison { lhs: Box<Self>, rhs: Box<Self> },
    Bottom,
    Slice,
    Other(String),
})def");
}

// Refers back to CVType, whose ArrayLike holds a list of these under "ArrayDims", so the two
// declarations are mutually recursive.
vornith::ReflectedType array_dim_definition() {
  return reflected_type(R"def(#[sarvik(vec_repr = vec)]
#[test_eq(bound = "X: SarvikExtension")]
pub enum ArrayDim<X: SarvikExtension> {
    InferredFromData,
    Fixed(CVType<X>),
    AtMost(CVType<X>),
})def");
}

// The B prefix turns Max into BMax and Sub into BSub, distinct from the fold operator Max and the
// subscript style Sub.
vornith::ReflectedType math_bin_op_definition() {
  return reflected_type(R"def(#[sarvik(variant_format = "B{}", name = "BinOp")]
pub enum MathBinOp {
    Add, Sub, Mul, Div, Rem, Pow, Max, Min, And, Or, Xor, Diff, Eql, Neq, Lt, Leq, Gt, Geq,
})def");
}

// The P prefix gives PMax and PSum, distinct from BMax and from the fold operators Max and Sum.
// Rules have to use the prefixed spelling.
vornith::ReflectedType math_prim_op_definition() {
  return reflected_type(R"def(#[sarvik(variant_format = "P{}", name = "PrimOp")]
pub enum MathPrimOp {
    Shape, LenAt, Sum, Prod, Roll, Rows, Indices, Max, Min, Neg, Abs, Sqrt, Sin, Cos, Tan, Asin, Acos, Atan,
    Sinh, Cosh, Tanh, Asinh, Acosh, Atanh, Exp, Ln, Log10, Log2, Ceil, Floor, Not, IterCategoryLabels,
    CategoryLabelCount, Set, Unique, Enumerate, NDEnumerate, Map, FlatMap, Filter, GenArray, GenDict, Range,
    DictKeys, DictValues, DictItems,
})def");
}

// Holds the same two parts as the SetComprehension variant, but as a sort of its own; `conditions`
// resolves to the "Conditions" list sort.
vornith::ReflectedType comprehension_definition() {
  return reflected_type(R"def(/// New comprehension structure that works with MathAst
#[test_eq(bound())]
pub struct Comprehension<X: SarvikExtension> {
    pub term: CVExpr<X>,
    pub conditions: Vec<Condition<X>>,
})def");
}

// Not generic: its fields name ConstraintDetection outright, and only the analysis vocabulary has
// a row for it. The Vars prefix turns Var into VarsVar, apart from the expression variant Var.
vornith::ReflectedType variables_definition() {
  return reflected_type(R"def(#[sarvik(vec_repr = Vec, variant_format = "Vars{}")]
pub enum Variables {
    Var { var: Symbol, subs: Vec<CVExpr<ConstraintDetection>> },
    Family { condition: Vec<Condition<ConstraintDetection>>, body: Box<Self> },
    Set { body: Symbol },
    Union { left: Box<Self>, right: Box<Self> },
})def");
}

// A collection is a binary tree of Union nodes, with Empty for no instance: three instances take
// two Unions. No list sort exists for ConstraintInstance, so a `Vec` of them would not resolve as
// a field.
vornith::ReflectedType constraint_instances_definition() {
  return reflected_type(R"def(#[sarvik(vec_repr = Vec, variant_format = "Constrs{}")]
pub enum ConstraintInstances {
    Instance { instance: ConstraintInstance },
    Union { left: Box<Self>, right: Box<Self> },
    Family { conditions: Vec<Condition<ConstraintDetection>>, body: Box<Self> },
    Empty,
})def");
}

// The subscripts resolve to "Exprs", the same list sort that expression arguments use.
vornith::ReflectedType constraint_instance_definition() {
  return reflected_type(R"def(#[sarvik(vec_repr = Vec)]
pub struct ConstraintInstance { pub name: String, pub subscripts: Vec<CVExpr<ConstraintDetection>> })def");
}

// The field types resolve by their own rows, which the analysis vocabulary alone contains.
vornith::ReflectedType constraint_hint_definition() {
  return reflected_type(R"def(pub enum ConstraintHint {
    OneHot { sources: ConstraintSources, binary_sum: Variables },
    Sos1 { binary_var_source: ConstraintSources, big_m_source: ConstraintInstances, variables: Variables },
})def");
}

// The boxes vanish during resolution, so `domain` and `elements` are plain "Expr" fields, while
// `subscripts` is an "Exprs" list.
vornith::ReflectedType constraint_domain_definition() {
  return reflected_type(R"def(#[sarvik(vec_repr = Vec)]
pub enum ConstraintDomain {
    Single,
    Family { domain: Box<CVExpr<ConstraintDetection>>, elements: Box<CVExpr<ConstraintDetection>> },
    Instantiated { subscripts: Vec<CVExpr<ConstraintDetection>> },
})def");
}

// `domain` resolves through the ConstraintDomain row, so that sort has to be known wherever this
// one is declared.
vornith::ReflectedType constraint_source_definition() {
  return reflected_type(R"def(#[sarvik(vec_repr = Vec)]
pub struct ConstraintSource { pub name: String, pub domain: ConstraintDomain })def");
}

// The vector form agrees with the "SubscriptStyles" list sort, which the LaTeX vocabulary also
// gives directly for XSubscript.
vornith::ReflectedType subscript_style_definition() {
  return reflected_type(R"def(#[sarvik(vec_repr = vec)]
pub enum SubscriptStyle {
    #[default]
    Sub,
    Sup,
    Bracket,
    Parens,
})def");
}

// The S prefix gives SNatural, so the bare `Natural` in the typing rules can only mean the scalar
// kind. In LaTeX this sort fills the `ext` field of a membership condition.
vornith::ReflectedType set_kind_definition() {
  return reflected_type(R"def(#[sarvik(variant_format = "S{}")]
pub enum SetKind {
    /// General set, with membership is expressed as $\in$.
    #[default]
    #[sarvik(cost = 10)]
    General,
    /// A natural number, regarded as a set via von Neumann representation.
    /// Membership is expressed by $<$ instead of $\in$.
    #[sarvik(cost = 0)]
    Natural,
})def");
}

}  // namespace corvane::sarvik_vocabulary
