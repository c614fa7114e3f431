// Small builders of typed expressions and types for the typing tests, and
// the frame names of a failure.
#pragma once

#include <string>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/evidence.h"

namespace corvane::typing::testing {

using namespace ast;

// Wraps a type with a source span. Left out, the span is the empty one that prints as NoSrcSpan.
inline LType L(Type t, SrcSpan s = {}) { return LType(std::move(t), s); }
// A span over columns 0 to 5 of a single line, so two spans from here differ only when their lines
// do; tests use the number as a tag to tell which node an error points at. The line is cast to
// unsigned and must not be negative.
inline SrcSpan span(int line) {
  return SrcSpan::real("model.py", {static_cast<std::uint64_t>(line), 0}, {static_cast<std::uint64_t>(line), 5});
}

inline Type nat() { return scalar(Stage::Static, ScalarKind::Natural); }
inline Type bin() { return scalar(Stage::Static, ScalarKind::Binary); }
inline Type int_() { return scalar(Stage::Static, ScalarKind::Integer); }
inline Type flt() { return scalar(Stage::Static, ScalarKind::Float); }
// The dynamic counterpart of the static scalars above; display marks it with an exclamation mark,
// as in binary!.
inline Type dyn(ScalarKind k) { return scalar(Stage::Dynamic, k); }
inline Type bool_() { return make_bool(); }
inline Type str() { return make_string(); }
inline Type bottom() { return make_bottom(); }
inline Type slice() { return make_slice(); }
// Each name is interned as a symbol before it goes into the variant set.
inline Type lit(std::initializer_list<const char*> names) {
  Variants v;
  for (const char* n : names) v.insert(Symbol::intern(n));
  return Type::make(ty::LiteralString{Located<Variants>(std::move(v))});
}
inline Type label(const char* name, SrcSpan s = {}) {
  return Type::make(ty::CategoryLabel{Located<Symbol>(Symbol::intern(name), s)});
}
inline Type set(Type e) { return set_of(L(std::move(e))); }
// Takes the components by value so that each can be moved into its located form, without a span.
// An empty list gives the tuple type with no components.
inline Type tup(std::vector<Type> cs) {
  std::vector<LType> ls;
  for (auto& c : cs) ls.push_back(L(std::move(c)));
  return tuple_of(std::move(ls));
}
inline Type arr(Type d, Type c) { return arrow(L(std::move(d)), L(std::move(c))); }
inline Type cmp(Type l, Type r) { return comparison(L(std::move(l)), L(std::move(r))); }
inline Type pdict(Type k, Type v) { return partial_dict(L(std::move(k)), L(std::move(v))); }
inline Type tdict(Type k, Type v) { return total_dict(L(std::move(k)), L(std::move(v))); }

// A typed free variable of the given type (a placeholder such as N).
inline LExpr var(const char* name, Type t, SrcSpan s = {}) {
  return LExpr(Expr::make(node::FVar{Symbol::intern(name), WithType{std::move(t), {}}}), s);
}
inline LExpr int_lit(std::int64_t v) { return narrowest_int_literal(v); }
inline LExpr float_lit(double v) {
  return LExpr(Expr::make(
      node::Literal{Located<Literal>(Literal::floating(v)), WithType{scalar(Stage::Static, ScalarKind::Float), {}}}));
}
// The result takes the type of the left operand, whatever the operation or the right operand would
// call for. That type is read before a is moved into the node, and this order must be kept.
inline LExpr bin_op(BinaryNumericOp op, LExpr a, LExpr b) {
  Type t = type_of(a);
  return LExpr(
      overloaded_binary_numeric(op, std::move(a), std::move(b), std::move(t), binary_numeric_scalar_evidence()));
}
// As in bin_op, the operand's type becomes the result's and has to be read before the move. The
// evidence is the one used for binary scalar operations.
inline LExpr un_op(UnaryNumericOp op, LExpr a) {
  Type t = type_of(a);
  return LExpr(Expr::make(
      node::OverloadedUnaryNumeric{Located<UnaryNumericOp>(op), std::move(a),
                                   WithTypeAndDictionary{std::move(t), binary_numeric_scalar_evidence(), {}}}));
}
// The signature serves twice, as the written annotation and as the type of the whole expression,
// so it is copied before being moved. The type of body is not compared with it.
inline LExpr annotated(LExpr body, Type sig) {
  Type t = sig;
  return LExpr(Expr::make(node::Sig{std::move(body), L(std::move(sig)), WithType{std::move(t), {}}}));
}

// Index evidence for set conversions: identity on a set, or not.
class TestIndexEvidence final : public IndexEvidenceNode {
 public:
  explicit TestIndexEvidence(bool identity) : identity_(identity) {}
  bool is_identity_set() const override { return identity_; }
  std::string_view record_name() const override { return "TestIndexEvidence"; }
  // The cast is unchecked, so o must already be known to be a TestIndexEvidence.
  bool equals(const EvidenceNode& o) const override {
    return static_cast<const TestIndexEvidence&>(o).identity_ == identity_;
  }
  void hash(Hasher& h) const override { h.byte(identity_); }
  void write_debug(DebugOut&) const override {}

 private:
  bool identity_;
};

// set(x): a set conversion of x, typed as a set of `element`.
inline LExpr to_set(LExpr x, Type element, bool identity = false) {
  return LExpr(Expr::make(node::ToSet{
      std::move(x),
      WithTypeAndDictionary{
          set(std::move(element)), Evidence(Rc<const EvidenceNode>(new TestIndexEvidence(identity))), {}}}));
}
// A set-typed name S.
inline LExpr set_var(const char* name, Type element) { return var(name, set(std::move(element))); }
// The category name is used both for the iterated labels and for the label type of the set's
// elements, so the two cannot disagree.
inline LExpr labels_of(const char* name) {
  return LExpr(Expr::make(node::IterCategoryLabels{Symbol::intern(name), WithType{set(label(name)), {}}}));
}
inline Type rng(LExpr bound) { return range_nat(std::move(bound)); }
inline Type elem(LExpr s) { return element_of(std::move(s)); }

// The variant names of a failure's frames, innermost first.
inline std::vector<std::string> frame_names(const TypingError& e) {
  std::vector<std::string> out;
  for (const auto& f : e.call_stack.frames) out.emplace_back(frame_name(f));
  return out;
}

}  // namespace corvane::typing::testing
