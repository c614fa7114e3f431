// The payloads of the 17 type variants, with Stage, ScalarKind and the
// tensor and jagged shape specifications. Operations on types (normalising,
// subtyping, printing) live with the typing library and the printer.
#pragma once

#include <cstdint>
#include <vector>

#include <tsl/ordered_set.h>

#include "corvane_ast/handles.h"
#include "corvane_ast/src_span.h"
#include "support/symbol.h"

namespace corvane::ast {

using LType = Located<Type>;
using LExpr = Located<Expr>;

enum class Stage : std::uint8_t { Static, Dynamic };
enum class ScalarKind : std::uint8_t { Binary, Natural, Integer, Float };
inline constexpr ScalarKind kDefaultScalarKind = ScalarKind::Float;

// An insertion-ordered set of interned names: the allowed literal strings
// of a LiteralString type or of a literal dictionary key. Order matters for
// equality and hashing.
class Variants {
 public:
  Variants() = default;
  Variants(std::initializer_list<Symbol> names) {
    for (Symbol s : names) insert(s);
  }
  // Adds a name at the end unless present; returns whether it was added.
  bool insert(Symbol s) { return set_.insert(s).second; }
  bool contains(Symbol s) const { return set_.count(s) != 0; }
  std::size_t size() const { return set_.size(); }
  bool empty() const { return set_.empty(); }
  auto begin() const { return set_.begin(); }
  auto end() const { return set_.end(); }
  const Symbol& operator[](std::size_t i) const { return set_.nth(i)[0]; }
  friend bool operator==(const Variants& a, const Variants& b) {
    return a.set_.size() == b.set_.size() && std::equal(a.set_.begin(), a.set_.end(), b.set_.begin());
  }

 private:
  tsl::ordered_set<Symbol> set_;
};

// One axis of a tensor or jagged shape: its length is known only from the
// data, or it is specified by the type of its indices (a RangeNat type).
struct DimensionSpec {
  enum class Kind : std::uint8_t { InferredFromData, Specified };
  Kind kind = Kind::InferredFromData;
  LType type;  // for Specified only

  static DimensionSpec inferred() { return DimensionSpec{}; }
  static DimensionSpec specified(LType t) { return DimensionSpec{Kind::Specified, std::move(t)}; }
  bool is_inferred() const { return kind == Kind::InferredFromData; }
};

struct TensorSpec {
  std::vector<DimensionSpec> shape;  // outermost axis first
  LType element;
  std::size_t ndim() const { return shape.size(); }
};

struct JaggedSpec {
  std::vector<DimensionSpec> shape;
  LType element;
  std::size_t ndim() const { return shape.size(); }
};

namespace ty {

#define CORVANE_TYPE_PAYLOAD(Name) static constexpr TypeKind tag = TypeKind::Name;

struct Bool { CORVANE_TYPE_PAYLOAD(Bool) };
struct String { CORVANE_TYPE_PAYLOAD(String) };
struct LiteralString { CORVANE_TYPE_PAYLOAD(LiteralString) Located<Variants> variants; };
struct CategoryLabel { CORVANE_TYPE_PAYLOAD(CategoryLabel) Located<Symbol> name; };
struct Scalar {
  CORVANE_TYPE_PAYLOAD(Scalar)
  Stage mode = Stage::Static;
  ScalarKind kind = kDefaultScalarKind;
};
struct Tensor { CORVANE_TYPE_PAYLOAD(Tensor) TensorSpec spec; };
struct Jagged { CORVANE_TYPE_PAYLOAD(Jagged) JaggedSpec spec; };
struct Tuple { CORVANE_TYPE_PAYLOAD(Tuple) std::vector<LType> components; };
struct Set { CORVANE_TYPE_PAYLOAD(Set) LType element; };
struct Arrow { CORVANE_TYPE_PAYLOAD(Arrow) LType domain; LType codomain; };
struct Comparison { CORVANE_TYPE_PAYLOAD(Comparison) LType lhs; LType rhs; };
struct RangeNat { CORVANE_TYPE_PAYLOAD(RangeNat) LExpr upper_bound; };
struct ElementOf { CORVANE_TYPE_PAYLOAD(ElementOf) LExpr set; };
struct Slice { CORVANE_TYPE_PAYLOAD(Slice) };
struct Bottom { CORVANE_TYPE_PAYLOAD(Bottom) };
struct PartialDict { CORVANE_TYPE_PAYLOAD(PartialDict) LType key; LType value; };
struct TotalDict { CORVANE_TYPE_PAYLOAD(TotalDict) LType key; LType value; };

#undef CORVANE_TYPE_PAYLOAD

}  // namespace ty

// Visits a type's payload: f(const ty::X&) for the type's variant.
template <class F>
decltype(auto) visit(const Type& t, F&& f) {
  switch (t.kind()) {
#define CORVANE_TYPE_KIND(Name) \
  case TypeKind::Name:          \
    return std::forward<F>(f)(t.as<ty::Name>());
#include "corvane_ast/type_kinds.def"
  }
  throw InternalError("type of an unknown kind");
}

// Convenience builders for the fieldless and common types.
Type make_bool();
Type make_string();
Type make_slice();
Type make_bottom();
Type make_scalar(Stage mode, ScalarKind kind);

}  // namespace corvane::ast
