// SetDict: equality, hashing, debug form, element type, evidence node.
#include "corvane_typing/set_dict.h"

#include "corvane_ast/debug.h"
#include "corvane_ast/structural.h"
#include "corvane_typing/builders.h"
#include "support/overloaded.h"

namespace corvane::typing {

namespace sd = set_dict;

// The names follow the order of the Variant alternatives, which index() counts from zero: Product
// is 4.
std::string_view SetDict::variant_name() const {
  static constexpr std::string_view kNames[] = {"Set", "FromNatural", "RangeNat", "TensorLike", "Product", "Dict"};
  return kNames[v.index()];
}

// The index test comes first so that each std::get on b.v finds the alternative that the visit
// found in a. Products compare through the vector's equality, which checks the lengths and then
// calls this operator for the components, one level of recursion per nested Product.
bool operator==(const SetDict& a, const SetDict& b) {
  if (a.v.index() != b.v.index()) return false;
  return std::visit(
      Overloaded{
          [&](const sd::Set& x) { return ast::structural_eq(x.element, std::get<sd::Set>(b.v).element); },
          [](const sd::FromNatural&) { return true; },
          [&](const sd::RangeNat& x) {
            // Comparing the inner expressions leaves out the span of the bound itself, so the same
            // range written in two places gives equal evidence.
            return ast::structural_eq(x.upper_bound.inner, std::get<sd::RangeNat>(b.v).upper_bound.inner);
          },
          [&](const sd::TensorLike& x) {
            const auto& y = std::get<sd::TensorLike>(b.v);
            return x.spec == y.spec && ast::structural_eq(x.element, y.element);
          },
          [&](const sd::Product& x) { return x.component_dicts == std::get<sd::Product>(b.v).component_dicts; },
          [&](const sd::Dict& x) {
            const auto& y = std::get<sd::Dict>(b.v);
            return ast::structural_eq(x.key_type, y.key_type) && ast::structural_eq(x.value_type, y.value_type);
          },
      },
      a.v);
}

// Must stay in step with operator==: a field hashed here but not compared there would give equal
// records different hashes. The leading index is all that FromNatural contributes.
void hash_into(Hasher& h, const SetDict& d) {
  h.byte(static_cast<std::uint8_t>(d.v.index()));
  std::visit(Overloaded{
                 [&](const sd::Set& x) { ast::hash_into(h, x.element); },
                 [](const sd::FromNatural&) {},
                 [&](const sd::RangeNat& x) { ast::hash_into(h, x.upper_bound.inner); },
                 [&](const sd::TensorLike& x) {
                   hash_into(h, x.spec);
                   ast::hash_into(h, x.element);
                 },
                 [&](const sd::Product& x) {
                   // The count keeps nestings apart: Product([Product([FromNatural]),
                   // FromNatural]) feeds 4, 2, 4, 1, 1, 1 and Product([Product([FromNatural,
                   // FromNatural])]) feeds 4, 1, 4, 2, 1, 1. Without counts both would be 4, 4, 1,
                   // 1.
                   h.u64(x.component_dicts.size());
                   for (const SetDict& c : x.component_dicts) hash_into(h, c);
                 },
                 [&](const sd::Dict& x) {
                   ast::hash_into(h, x.key_type);
                   ast::hash_into(h, x.value_type);
                 },
             },
             d.v);
}

void write_debug(ast::DebugOut& o, const SetDict& d) {
  std::visit(Overloaded{
                 [&](const sd::Set& x) { ast::write_tuple(o, "Set", x.element); },
                 [&](const sd::FromNatural&) { o.unit("FromNatural"); },
                 [&](const sd::RangeNat& x) { ast::write_tuple(o, "RangeNat", x.upper_bound); },
                 [&](const sd::TensorLike& x) {
                   ast::write_record(o, "TensorLike", ast::field("spec", x.spec), ast::field("element", x.element));
                 },
                 [&](const sd::Product& x) {
                   ast::write_record(o, "Product", ast::field("component_dicts", x.component_dicts));
                 },
                 [&](const sd::Dict& x) {
                   ast::write_record(o, "Dict", ast::field("key_type", x.key_type),
                                     ast::field("value_type", x.value_type));
                 },
             },
             d.v);
}

// Rebuilds the element type from the evidence alone. A RangeNat gives back the range type with its
// bound, so elements keep their upper limit; a TensorLike gives the type of a single entry, not of
// a row; a Dict gives the value type, never the key.
ast::Type set_dict_element_type(const SetDict& d) {
  return std::visit(Overloaded{
                        [](const sd::Set& x) { return x.element; },
                        [](const sd::FromNatural&) { return scalar(Stage::Static, ScalarKind::Natural); },
                        [](const sd::RangeNat& x) { return range_nat(x.upper_bound); },
                        [](const sd::TensorLike& x) { return x.element; },
                        [](const sd::Product& x) {
                          std::vector<LType> components;
                          components.reserve(x.component_dicts.size());
                          for (const SetDict& c : x.component_dicts) {
                            // One recursive call per component: Product([FromNatural, Set(Bool)])
                            // gives the tuple of a static natural and Bool. An empty product gives
                            // the tuple of no components.
                            components.emplace_back(set_dict_element_type(c));
                          }
                          return tuple_of(std::move(components));
                        },
                        [](const sd::Dict& x) { return x.value_type; },
                    },
                    d.v);
}

// Builds a SetDictNode, which derives from IndexEvidenceNode, so that strip_identity_to_set_ref
// can find it by its cast and ask is_identity_set. The Rc takes over the new node.
ast::Evidence make_evidence(SetDict d) {
  return ast::Evidence(Rc<const ast::EvidenceNode>(new SetDictNode(std::move(d))));
}

}  // namespace corvane::typing
