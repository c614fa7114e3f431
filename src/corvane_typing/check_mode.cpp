// Checking mode: an expression against an expected (typed-phase) type.
// Variables, signatures, lambdas, logical not, dictionary views and the
// tuple, list and dictionary literals take their type from the expectation;
// every other kind is inferred and must fit. A success records the
// expected type, except that an ElementOf expectation is first replaced by
// the element type of its set.
#include <memory>
#include <string>
#include <utility>

#include "corvane_typing/builders.h"
#include "corvane_typing/checker_internal.h"
#include "corvane_typing/element_steps.h"
#include "corvane_typing/set_conversion.h"
#include "corvane_typing/unary_logical.h"
#include "support/internal_error.h"

namespace corvane::typing::checker {

namespace {

namespace ty = ast::ty;

// fits takes the type found first and the type required second. The rebuilt node records the
// expectation, not the variable's own type, so code that reads the result sees the wider type
// where the two differ.
[[gnu::noinline]] InferResult check_fvar(TypingContext& cx, const LExpr& e, const node::FVar& n, const LType& x) {
  std::optional<Type> t = cx.fvar_type(n.name);
  // Checking reports an unbound name at the variable.
  if (!t) return fail(te::UnboundVariable{n.name, e.src_span});
  if (!fits(*t, x.inner)) return mismatch(type_text(x.inner), type_text(*t), e.src_span);
  return LExpr(Expr::make(node::FVar{n.name, typed_ext(n.ext, x.inner)}), e.src_span);
}

// Converts the signature into `out`; the failure, if any, comes back on
// the heap so that the checking frame stays small.
[[gnu::noinline]] std::unique_ptr<TypingError> convert_signature(TypingContext& cx, const LType& sig, LType& out) {
  // The full Result lives only in this frame. On success the caller gets a null pointer and a
  // filled `out`; on failure `out` is left as it was.
  Result<LType, TypingError> r = cx.convert_annotation(sig);
  if (!r.ok()) return std::make_unique<TypingError>(std::move(r).error());
  out = std::move(r).value();
  return nullptr;
}

[[gnu::noinline]] LExpr build_sig(const LExpr& e, const node::Sig& n, LExpr body, LType sig, const LType& x) {
  return LExpr(Expr::make(node::Sig{std::move(body), std::move(sig), typed_ext(n.ext, x.inner)}), e.src_span);
}

InferResult check_sig(TypingContext& cx, const LExpr& e, const node::Sig& n, const LType& x) {
  LType sig;
  std::unique_ptr<TypingError> failed = convert_signature(cx, n.sig, sig);
  // A failed conversion skips the body, because `sig` is then still default-constructed and is no
  // type to check against.
  InferResult r = failed ? take_failure<LExpr>(std::move(failed)) : cx.check(n.body, sig);
  // The body is moved out of `r` into the by-value parameter before the assignment writes the
  // finished node back, so one InferResult serves for both operand and result. A failed `r` goes
  // back as it is.
  if (r.ok()) r.value() = build_sig(e, n, std::move(r.value()), std::move(sig), x);
  return r;
}

[[gnu::noinline]] InferResult check_tuple(TypingContext& cx, const LExpr& e, const node::Tuple& n, const LType& x) {
  const auto* t = x.inner.dyn<ty::Tuple>();
  if (!t) return mismatch(type_text(x.inner), "a tuple", e.src_span);
  // This must come before the loop, which indexes the expected components by the literal's
  // positions: a literal of three against a type of two would read past the end at i = 2.
  if (t->components.size() != n.components.size()) {
    return mismatch(type_text(x.inner), "a tuple with " + std::to_string(n.components.size()) + " components",
                    e.src_span);
  }
  std::vector<LExpr> typed;
  typed.reserve(n.components.size());
  for (std::size_t i = 0; i < n.components.size(); ++i) {
    InferResult r = cx.check(n.components[i], t->components[i]);
    // The first component that fails ends the check, so later components are not visited and
    // report nothing.
    if (!r.ok()) return r;
    typed.push_back(std::move(r).value());
  }
  // The recorded type is a tuple rebuilt from the expected components; the list and dictionary
  // cases record the expectation itself.
  return LExpr(Expr::make(node::Tuple{std::move(typed), typed_ext(n.ext, tuple_of(t->components))}), e.src_span);
}

// The expectation of each element of a list literal checked against an
// array type with the given shape and element.
template <class Spec, class Payload>
LType element_expectation(const Spec& spec) {
  // Drops the outermost axis. With shape [2, 3] each element is expected to be an array of shape
  // [3]; with shape [3] the axis list would become empty, so the bare element type is returned
  // instead. The shape must not be empty, as begin() + 1 would then pass the end; check_list
  // rejects that case before calling.
  if (spec.shape.size() == 1) return spec.element;
  Spec inner{std::vector<DimensionSpec>(spec.shape.begin() + 1, spec.shape.end()), spec.element};
  return LType(Type::make(Payload{std::move(inner)}));
}

[[gnu::noinline]] InferResult check_list(TypingContext& cx, const LExpr& e, const node::List& n, const LType& x) {
  LType expectation;
  // Tensor and Jagged differ only in the spec and payload types used to build the expectation, so
  // both branches set `expectation` and share the loop below. Any other expected type ends in the
  // mismatch.
  if (const auto* t = x.inner.dyn<ty::Tensor>()) {
    if (t->spec.shape.empty()) return mismatch("0-dimensional tensor", "a tensor ltieral", e.src_span);
    expectation = element_expectation<ast::TensorSpec, ty::Tensor>(t->spec);
  } else if (const auto* j = x.inner.dyn<ty::Jagged>()) {
    if (j->spec.shape.empty()) return mismatch("0-dimensional tensor", "a tensor ltieral", e.src_span);
    expectation = element_expectation<ast::JaggedSpec, ty::Jagged>(j->spec);
  } else {
    return mismatch(type_text(x.inner), "a list literal", e.src_span);
  }
  std::vector<LExpr> typed;
  typed.reserve(n.elements.size());
  // Every element is checked against the same expectation, and nested lists come back here with
  // one axis fewer. An empty literal runs no iteration and still gets a type, because that type
  // comes from the expectation and not from the elements.
  for (const LExpr& c : n.elements) {
    InferResult r = cx.check(c, expectation);
    if (!r.ok()) return r;
    typed.push_back(std::move(r).value());
  }
  return LExpr(Expr::make(node::List{std::move(typed), typed_ext(n.ext, x.inner)}), e.src_span);
}

// The number of entries a total dictionary with key type `k` must have;
// none when the bound is not a literal.
Result<std::optional<std::uint64_t>, TypingError> required_entries(const Type& k) {
  // A string-literal key type has one key per variant, so a type with three variants requires
  // three entries.
  if (const auto* l = k.dyn<ty::LiteralString>()) return std::optional<std::uint64_t>(l->variants.inner.size());
  if (const auto* r = k.dyn<ty::RangeNat>()) {
    if (const auto* lit = r->upper_bound.inner.dyn<node::Literal>()) {
      // A literal bound of 5 gives 5. A negative literal gives no count, like a bound that is not
      // a literal; without the sign test the cast would turn -1 into a huge unsigned number.
      if (const auto* i = std::get_if<ast::lit::Integer>(&lit->literal.inner.v); i && i->value.inner >= 0) {
        return std::optional<std::uint64_t>(static_cast<std::uint64_t>(i->value.inner));
      }
    }
    return std::optional<std::uint64_t>();
  }
  // This function has no expression at hand, so the span stays empty; check_dict takes the two
  // texts and reports them at the literal.
  return fail(te::TypeMismatch{"TotalDict with RangeNat or Literal key type", "TotalDict with " + type_text(k) + " key type",
                               SrcSpan()});
}

[[gnu::noinline]] InferResult check_dict(TypingContext& cx, const LExpr& e, const node::Dict& n, const LType& x) {
  std::optional<DictView> view = dict_view(x.inner);
  if (!view) return mismatch(type_text(x.inner), "a dictionary literal", e.src_span);
  // Only a total dictionary has its entry count compared; for the other kind of view the literal
  // goes straight to the check of its entries.
  if (view->total) {
    Result<std::optional<std::uint64_t>, TypingError> count = required_entries(view->key->inner);
    if (!count.ok()) {
      // std::get relies on required_entries failing with TypeMismatch alone. Another kind of error
      // added there would throw std::bad_variant_access here.
      auto& m = std::get<te::TypeMismatch>(count.error().error.v);
      return mismatch(std::move(m.expected), std::move(m.actual), e.src_span);
    }
    // An empty count means the size is not known at this point, and any number of entries passes.
    // A known count must match exactly: three required keys and two entries is an error, and a
    // count of 0 accepts an empty literal.
    if (count.value() && *count.value() != n.entries.size()) {
      return mismatch("TotalDict with " + std::to_string(*count.value()) + " entries for all keys",
                      "dictionary literal with " + std::to_string(n.entries.size()) + " entries", e.src_span);
    }
  }
  Result<ast::DictEntries, TypingError> entries = check_dict_entries(cx, n.entries, view->key->inner, view->value->inner);
  if (!entries.ok()) return err(std::move(entries).error());
  return LExpr(Expr::make(node::Dict{std::move(entries).value(), typed_ext(n.ext, x.inner)}), e.src_span);
}

[[gnu::noinline]] InferResult check_lam(TypingContext& cx, const LExpr& e, const node::Lam& n, const LType& x) {
  const auto* a = x.inner.dyn<ty::Arrow>();
  if (!a) return mismatch(type_text(x.inner), "a lambda function", e.src_span);
  std::optional<LType> hint_used;
  if (n.type_hint) {
    Result<LType, TypingError> hint = cx.convert_annotation(*n.type_hint);
    if (!hint.ok()) return err(std::move(hint).error());
    // The order of arguments is the reverse of the other checks: the domain must fit the
    // annotation, since the parameter will receive values of the domain. An annotation wider than
    // the domain is accepted, a narrower one is refused, and the message gives the annotation as
    // the expected side.
    if (!fits(a->domain.inner, hint.value().inner)) {
      return mismatch(type_text(hint.value().inner), type_text(a->domain.inner), e.src_span);
    }
    // The typed node keeps the domain in place of the written annotation, which matches the type
    // handed to check_lambda_body for the parameter. Without an annotation the field stays empty.
    hint_used = a->domain;
  }
  Result<TypedBinder, TypingError> binder = cx.check_lambda_body(n.pattern, n.body, a->domain, a->codomain);
  if (!binder.ok()) return err(std::move(binder).error());
  TypedBinder& b = binder.value();
  // The pattern, body and dictionary are moved out of `binder`, which is not read again. The
  // domain and codomain are copied from the expectation, because `a` points into it and the caller
  // still owns it.
  return LExpr(Expr::make(node::Lam{std::move(b.pattern), std::move(hint_used), std::move(b.body),
                                    typed_ext(n.ext, arrow(a->domain, a->codomain), std::move(b.dictionary))}),
               e.src_span);
}

// The resolution and the node, out of line: checking recurses through the
// operand, and its frame stays small when the resolver's answer lives in a
// frame of its own. `r` holds the checked operand and receives the result.
[[gnu::noinline]] void finish_not(const LExpr& e, const node::OverloadedUnaryLogical& n, const LType& x,
                                  InferResult& r) {
  // Resolution uses the expected type as the operand's type, which holds because check_not has
  // already checked the operand against that same expectation.
  UnaryLogicalResult resolved = resolve_unary_logical(x.inner, n.op.inner, n.op.src_span);
  if (!resolved.ok()) {
    r = err(std::move(resolved).error());
    return;
  }
  // `q` refers into `resolved`, so `resolved` has to stay alive and unmoved until the evidence has
  // been taken from it below.
  const Type& q = resolved.value().first;
  if (!fits(q, x.inner)) {
    r = mismatch(type_text(x.inner), type_text(q), e.src_span);
    return;
  }
  // The old content of `r` becomes the operand of the new node before the assignment replaces it.
  r.value() = LExpr(Expr::make(node::OverloadedUnaryLogical{
                        n.op, std::move(r.value()), typed_ext(n.ext, x.inner, make_evidence(resolved.value().second))}),
                    e.src_span);
}

InferResult check_not(TypingContext& cx, const LExpr& e, const node::OverloadedUnaryLogical& n, const LType& x) {
  // The operand is checked against the type expected of the whole expression. If that fails, its
  // error is returned and no overload is resolved.
  InferResult r = cx.check(n.arg, x);
  if (r.ok()) finish_not(e, n, x, r);
  return r;
}

[[gnu::noinline]] InferResult check_dict_op(TypingContext& cx, const LExpr& e, const node::DictOp& n, const LType& x) {
  // The operand is inferred because the expectation cannot determine its type: an expected set of
  // keys, for instance, says nothing about the values.
  InferResult dict = cx.infer(n.dict);
  if (!dict.ok()) return dict;
  // `t` refers into `dict`, and the error and the view are built from it, so `dict` is moved only
  // in the final return.
  const Type& t = recorded_type(dict.value());
  std::optional<DictView> view = dict_view(t);
  if (!view) return fail(te::ExpectedDict{t, n.dict, n.dict.src_span});
  Type w;
  // For a dictionary from K to V, Keys gives a set of K, Values a set of V, and Items a set of the
  // pair (K, V). The result is then compared with the expectation as a whole set.
  switch (n.op.inner) {
    case ast::DictOpKind::Keys: w = set_of(LType(view->key->inner)); break;
    case ast::DictOpKind::Values: w = set_of(LType(view->value->inner)); break;
    case ast::DictOpKind::Items:
      w = set_of(LType(tuple_of({LType(view->key->inner), LType(view->value->inner)})));
      break;
  }
  if (!fits(w, x.inner)) return mismatch(type_text(x.inner), type_text(w), e.src_span);
  return LExpr(Expr::make(node::DictOp{n.op, std::move(dict).value(), typed_ext(n.ext, x.inner)}), e.src_span);
}

}  // namespace

namespace {

[[gnu::noinline]] void finish_fallback(InferResult& r, const LExpr& e, const LType& expected) {
  // `inferred` refers into `r`. The mismatch text is made from it before the assignment overwrites
  // `r`, and it must not be used after that.
  const Type& inferred = recorded_type(r.value());
  if (!fits(inferred, expected.inner)) {
    r = mismatch(type_text(expected.inner), type_text(inferred), e.src_span);
    return;
  }
  r.value() = with_type(r.value(), expected.inner);
}

}  // namespace

InferResult check_fallback(TypingContext& cx, const LExpr& e, const LType& expected) {
  // An inference error passes through unchanged; the expectation matters only once the expression
  // has a type of its own.
  InferResult r = cx.infer(e);
  if (r.ok()) finish_fallback(r, e, expected);
  return r;
}

// An ElementOf expectation is the element type of its set, seen through
// conversions that change nothing.
[[gnu::noinline]] InferResult check_promoted(TypingContext& cx, const LExpr& e, const ast::ty::ElementOf& element) {
  const LExpr& set = strip_identity_to_set_ref(element.set);
  const auto* s = recorded_type(set).dyn<ast::ty::Set>();
  // The set inside a typed-phase expectation has been typed already, so a type other than Set here
  // is a broken invariant and not a user error.
  if (!s) throw InternalError("internal error: entered unreachable code: promoted set must have a type set");
  return cx.check(e, s->element);
}

}  // namespace corvane::typing::checker

namespace corvane::typing {

Result<LExpr, TypingError> TypingContext::check_expr(const LExpr& e, const LType& expected) {
  using namespace checker;
  stack_prologue("type checking");
  // This comes before the switch because the handlers test the outer form of the expectation. A
  // tuple literal checked directly against an ElementOf would fail as a mismatch even if the set
  // holds tuples.
  if (const auto* element = expected.inner.dyn<ast::ty::ElementOf>()) return check_promoted(*this, e, *element);
  const Expr& x = e.inner;
  switch (x.kind()) {
    case ast::ExprKind::FVar: return check_fvar(*this, e, x.as<node::FVar>(), expected);
    case ast::ExprKind::BVar: return fail(te::DanglingBoundVar{x.as<node::BVar>().index, e.src_span});
    case ast::ExprKind::Sig: return check_sig(*this, e, x.as<node::Sig>(), expected);
    case ast::ExprKind::Tuple: return check_tuple(*this, e, x.as<node::Tuple>(), expected);
    case ast::ExprKind::List: return check_list(*this, e, x.as<node::List>(), expected);
    case ast::ExprKind::Dict: return check_dict(*this, e, x.as<node::Dict>(), expected);
    case ast::ExprKind::Lam: return check_lam(*this, e, x.as<node::Lam>(), expected);
    case ast::ExprKind::OverloadedUnaryLogical:
      return check_not(*this, e, x.as<node::OverloadedUnaryLogical>(), expected);
    case ast::ExprKind::DictOp: return check_dict_op(*this, e, x.as<node::DictOp>(), expected);
    // A new expression kind without a case of its own lands here silently and is inferred, then
    // compared. Add a case when its parts need the expectation.
    default: return check_fallback(*this, e, expected);
  }
}

}  // namespace corvane::typing
