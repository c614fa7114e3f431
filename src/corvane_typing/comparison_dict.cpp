// Comparison evidence: names, equality, hashing, debug forms, lowering and
// raising.
#include "corvane_typing/comparison_dict.h"

#include "corvane_ast/debug.h"
#include "corvane_ast/printer.h"
#include "corvane_ast/structural.h"
#include "corvane_typing/builders.h"
#include "support/overloaded.h"

namespace corvane::typing {

namespace cd = comparison_dict;
namespace lcd = lowered_comparison_dict;
namespace ty = ast::ty;

// Names, hashes, prints and converts the evidence of a comparison, which is a chain of boxed
// container layers ending in one leaf, a category label or a scalar. The functions handle the
// outer layer and recurse through its box, with separate cases for the leaves and shared templates
// for most layers between. Lowering walks a type-level chain and can fail at its leaf, while
// raising walks a lowered chain and has no failing case. The stage record holds one of the two
// forms and passes hashing and printing on to it.
std::optional<EqualityOp> equality_op(ast::ComparisonOp op) {
  if (op == ast::ComparisonOp::Eql) return EqualityOp::Eql;
  if (op == ast::ComparisonOp::Neq) return EqualityOp::Neq;
  return std::nullopt;
}

void write_debug(ast::DebugOut& o, EqualityOp op) { o.unit(op == EqualityOp::Eql ? "Eql" : "Neq"); }

std::string_view ComparisonDict::variant_name() const {
  // Indexed by the variant's position, so the order must follow `ComparisonDict::Variant` exactly:
  // index 2 is SetVsScalar. A case added or moved there must be added or moved here.
  static constexpr std::string_view kNames[] = {
      "CategoryLabel",          "Scalar",            "SetVsScalar",       "ScalarVsSet",
      "ScalarVsTensorLike",     "TensorLikeVsScalar", "TensorLikeVsTensorLike", "TotalDictVsScalar",
      "ScalarVsTotalDict",      "PartialDictVsScalar", "ScalarVsPartialDict",   "TotalDictVsTotalDict"};
  return kNames[v.index()];
}

std::string_view LoweredComparisonDict::variant_name() const {
  // The lowered variant has an order of its own, so the two tables cannot be shared: index 2 is
  // ScalarTensorLike here, and SetVsScalar sits at 5.
  static constexpr std::string_view kNames[] = {
      "CategoryLabel",     "Scalar",           "ScalarTensorLike",    "TensorLikeScalar",
      "SameShapeTensorLike", "SetVsScalar",    "ScalarVsSet",         "TotalDictVsScalar",
      "ScalarVsTotalDict", "PartialDictVsScalar", "ScalarVsPartialDict", "TotalDictVsTotalDict"};
  return kNames[v.index()];
}

namespace {

// A leaf the lowered form cannot hold: a Dynamic scalar, or a type that is
// not scalar-like at all.
TypeError non_scalar_comparison_operand(const ast::Type& t) {
  std::string printed = ast::display(t);
  // The leaf holds only the joined type, not the two operand types, so the same text fills both
  // operand places.
  return TypeError(ConversionError{conv::InvalidLogicalOperationInvolvingDecisionVariable{"comparison", printed, printed}});
}

void hash_category_label(Hasher& h, const cd::CategoryLabel& c) {
  h.byte(static_cast<std::uint8_t>(c.op));
  h.u32(c.name.id());
}

void write_category_label(ast::DebugOut& o, const cd::CategoryLabel& c) {
  o.record("CategoryLabel").field("operator", c.op).field("name", c.name).finish();
}

// The payload of a variant other than the two leaves, shared by both
// dictionaries: a spec, or key and value types, or neither, and the box.
template <class X>
void hash_payload(Hasher& h, const X& x) {
  // The fields are detected at compile time, so a new layer with a `spec`, or with `key` and
  // `value`, is hashed without a case of its own.
  if constexpr (requires { x.spec; }) hash_into(h, x.spec);
  if constexpr (requires { x.key; }) {
    // Only the types are hashed, not their spans, so dictionaries that differ in spans alone get
    // the same hash.
    ast::hash_into(h, x.key.inner);
    ast::hash_into(h, x.value.inner);
  }
  hash_into(h, x.inner);
}

template <class X>
void write_payload(ast::DebugOut& o, std::string_view name, const X& x) {
  if constexpr (requires { x.spec; }) {
    ast::write_tuple(o, name, x.spec, x.inner);
  } else if constexpr (requires { x.key; }) {
    ast::write_tuple(o, name, x.key, x.value, x.inner);
  } else {
    ast::write_tuple(o, name, x.inner);
  }
}

}  // namespace

void hash_into(Hasher& h, const ComparisonDict& d) {
  // The index goes in first because several layers have the same payload: SetVsScalar (2) and
  // ScalarVsSet (3) around equal boxes differ in this byte alone.
  h.byte(static_cast<std::uint8_t>(d.v.index()));
  std::visit(Overloaded{
                 [&](const cd::CategoryLabel& x) { hash_category_label(h, x); },
                 [&](const cd::Scalar& x) { ast::hash_into(h, x.type); },
                 [&](const auto& x) { hash_payload(h, x); },
             },
             d.v);
}

void hash_into(Hasher& h, const LoweredComparisonDict& d) {
  h.byte(static_cast<std::uint8_t>(d.v.index()));
  std::visit(Overloaded{
                 [&](const cd::CategoryLabel& x) { hash_category_label(h, x); },
                 [&](const lcd::Scalar& x) { h.byte(static_cast<std::uint8_t>(x.kind)); },
                 [&](const auto& x) { hash_payload(h, x); },
             },
             d.v);
}

void hash_into(Hasher& h, const ComparisonStageDict& d) {
  // The stage byte keeps the two forms apart: a category label is the same type at index 0 in both
  // variants, so without this byte its static and dynamic records would feed the hasher alike.
  h.byte(static_cast<std::uint8_t>(d.v.index()));
  std::visit([&](const auto& x) { hash_into(h, x); }, d.v);
}

void write_debug(ast::DebugOut& o, const ComparisonDict& d) {
  // Each nested layer comes back through this function, so one guard is held per level until that
  // level is written.
  ast::DebugOut::DepthGuard guard(o);
  const std::string_view name = d.variant_name();
  std::visit(Overloaded{
                 [&](const cd::CategoryLabel& x) { write_category_label(o, x); },
                 [&](const cd::Scalar& x) { ast::write_tuple(o, name, x.type); },
                 [&](const auto& x) { write_payload(o, name, x); },
             },
             d.v);
}

void write_debug(ast::DebugOut& o, const LoweredComparisonDict& d) {
  ast::DebugOut::DepthGuard guard(o);
  const std::string_view name = d.variant_name();
  // ScalarTensorLike has its own case because its box is printed before the spec, whereas
  // `write_payload` would put the spec first.
  std::visit(Overloaded{
                 [&](const cd::CategoryLabel& x) { write_category_label(o, x); },
                 [&](const lcd::Scalar& x) { ast::write_tuple(o, name, x.kind); },
                 [&](const lcd::ScalarTensorLike& x) { ast::write_tuple(o, name, x.inner, x.spec); },
                 [&](const auto& x) { write_payload(o, name, x); },
             },
             d.v);
}

void write_debug(ast::DebugOut& o, const ComparisonStageDict& d) {
  if (const auto* s = std::get_if<LoweredComparisonDict>(&d.v)) {
    ast::write_tuple(o, "Static", *s);
    return;
  }
  ast::write_tuple(o, "Dynamic", std::get<ComparisonDict>(d.v));
}

ast::Evidence make_evidence(ComparisonStageDict d) {
  return record_evidence(std::move(d));
}

// Rebuilds the chain from the leaf outwards. A TotalDictVsScalar around a static Natural scalar
// first lowers the leaf to its kind, then wraps it again with the same key and value types. A leaf
// that fails ends the walk, and its error passes up through the layers unchanged.
Result<LoweredComparisonDict, TypingError> lower_comparison_dict(const ComparisonDict& d) {
  using R = Result<LoweredComparisonDict, TypingError>;
  auto lower_inner =
      [](const EvidenceBox<ComparisonDict>& inner) -> Result<EvidenceBox<LoweredComparisonDict>, TypingError> {
    auto lowered = lower_comparison_dict(*inner);
    if (!lowered.ok()) return err(std::move(lowered).error());
    return EvidenceBox<LoweredComparisonDict>(std::move(lowered).value());
  };
  return std::visit(
      Overloaded{
          [](const cd::CategoryLabel& x) -> R { return LoweredComparisonDict(x); },
          [](const cd::Scalar& x) -> R {
            // A Dynamic scalar fails this test and, not being a RangeNat either, ends in the error
            // below.
            if (const auto* s = x.type.dyn<ty::Scalar>(); s && s->mode == Stage::Static) {
              return LoweredComparisonDict(lcd::Scalar{s->kind});
            }
            // The bound is dropped here: whatever range the leaf had, only the kind Natural
            // remains, and raising cannot bring the range back.
            if (x.type.is<ty::RangeNat>()) return LoweredComparisonDict(lcd::Scalar{ScalarKind::Natural});
            return err(typing_error(non_scalar_comparison_operand(x.type)));
          },
          [&](const cd::SetVsScalar& x) -> R {
            auto in = lower_inner(x.inner);
            if (!in.ok()) return err(std::move(in).error());
            return LoweredComparisonDict(lcd::SetVsScalar{std::move(in).value()});
          },
          [&](const cd::ScalarVsSet& x) -> R {
            auto in = lower_inner(x.inner);
            if (!in.ok()) return err(std::move(in).error());
            return LoweredComparisonDict(lcd::ScalarVsSet{std::move(in).value()});
          },
          [&](const cd::ScalarVsTensorLike& x) -> R {
            auto in = lower_inner(x.inner);
            if (!in.ok()) return err(std::move(in).error());
            // The fields swap places: the lowered record takes the box first and the spec second.
            return LoweredComparisonDict(lcd::ScalarTensorLike{std::move(in).value(), x.spec});
          },
          [&](const cd::TensorLikeVsScalar& x) -> R {
            auto in = lower_inner(x.inner);
            if (!in.ok()) return err(std::move(in).error());
            return LoweredComparisonDict(lcd::TensorLikeScalar{x.spec, std::move(in).value()});
          },
          [&](const cd::TensorLikeVsTensorLike& x) -> R {
            auto in = lower_inner(x.inner);
            if (!in.ok()) return err(std::move(in).error());
            return LoweredComparisonDict(lcd::SameShapeTensorLike{x.spec, std::move(in).value()});
          },
          [&]<int Tag>(const cd::DictLifted<Tag>& x) -> R {
            auto in = lower_inner(x.inner);
            if (!in.ok()) return err(std::move(in).error());
            // Tags 7 to 11 name the same dictionary cases in both forms, so one template serves
            // all five. Renumbering the tags in one form alone would turn one case into another or
            // stop this from compiling.
            return LoweredComparisonDict(lcd::DictLifted<Tag>{x.key, x.value, std::move(in).value()});
          },
      },
      d.v);
}

// Undoes the layers but not the stage. A static Natural leaf lowers to the kind Natural and is
// raised to a Dynamic Natural scalar, which `lower_comparison_dict` refuses, so a raised chain
// with a scalar leaf cannot be lowered again. A category label passes both ways unchanged.
ComparisonDict raise_comparison_dict(const LoweredComparisonDict& d) {
  auto raise = [](const EvidenceBox<LoweredComparisonDict>& inner) {
    return EvidenceBox<ComparisonDict>(raise_comparison_dict(*inner));
  };
  return std::visit(Overloaded{
                        [](const cd::CategoryLabel& x) { return ComparisonDict(x); },
                        [](const lcd::Scalar& x) { return ComparisonDict(cd::Scalar{scalar(Stage::Dynamic, x.kind)}); },
                        [&](const lcd::ScalarTensorLike& x) {
                          // Puts the spec back in front of the box, the reverse of the swap made
                          // in lowering.
                          return ComparisonDict(cd::ScalarVsTensorLike{x.spec, raise(x.inner)});
                        },
                        [&](const lcd::TensorLikeScalar& x) {
                          return ComparisonDict(cd::TensorLikeVsScalar{x.spec, raise(x.inner)});
                        },
                        [&](const lcd::SameShapeTensorLike& x) {
                          return ComparisonDict(cd::TensorLikeVsTensorLike{x.spec, raise(x.inner)});
                        },
                        [&](const lcd::SetVsScalar& x) { return ComparisonDict(cd::SetVsScalar{raise(x.inner)}); },
                        [&](const lcd::ScalarVsSet& x) { return ComparisonDict(cd::ScalarVsSet{raise(x.inner)}); },
                        [&]<int Tag>(const lcd::DictLifted<Tag>& x) {
                          // The key and value types are copied as they stand; only the boxed value
                          // evidence is raised.
                          return ComparisonDict(cd::DictLifted<Tag>{x.key, x.value, raise(x.inner)});
                        },
                    },
                    d.v);
}

}  // namespace corvane::typing
