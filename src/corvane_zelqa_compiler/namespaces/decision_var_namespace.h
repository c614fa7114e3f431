// DecisionVarNamespace: the compiler's table of registered decision
// variables. Registration hands every element of a variable one id (one
// contiguous block per variable, in registration order), evaluates its
// bounds per element, refuses invalid ones and keeps those that differ from
// the kind's default; lookups by name, and the index helpers of shapes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tsl/ordered_map.h>

#include "corvane_model/decision_variable.h"
#include "corvane_zelqa_compiler/domains/decision_var_domain.h"
#include "corvane_zelqa_compiler/domains/decision_var_id.h"
#include "corvane_zelqa_compiler/domains/fixed_values.h"
#include "corvane_zelqa_compiler/domains/subscript.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/errors/dvar_namespace_error.h"
#include "corvane_zelqa_compiler/operations/bound_value.h"
#include "support/result.h"
#include "support/symbol.h"
#include "zelqa/id_map.h"

namespace corvane::compiler {

// The "what" texts of SubscriptOutOfRange.
inline constexpr std::string_view kVariableDomainWhat = "variable's domain";
inline constexpr std::string_view kBoundWhat = "bound given for the variable";

struct DecisionVarEntry {
  DecisionVarDomain shape;
  std::optional<std::string> description;
  DecisionVarId first_id;
  DecisionVarId end_id;  // first_id plus the element count
  std::shared_ptr<const FixedValue> fixed;
  model::DecisionVarKind kind = model::DecisionVarKind::Continuous;

  std::uint64_t count() const { return end_id.value - first_id.value; }
};

// A failed registration: the table's own error, or the failure an element
// of a bound carried (a bound element that is an Error value keeps its
// error and frames).
using DVarRegisterError = std::variant<DVarNamespaceError, CompileError>;

class DecisionVarNamespace {
 public:
  // Registers the variable under `name`: its elements take the ids from
  // next_id on, in the domain's order; lower and then upper bound are
  // evaluated per element and checked (NaN, +inf lower or -inf upper, upper
  // below lower: BoundError with the instance format's text, the first
  // element in order reported). Bounds other than the kind's default are
  // kept. A name registered before fails with AlreadyRegisteredName; a count
  // or id range beyond 64 bits fails before any element with the
  // ConversionError ShapeError "the shape does not fit in type limits".
  // Only a successful registration adds the entry, keeps bounds and moves
  // next_id.
  Result<Unit, DVarRegisterError> register_variable(Symbol name, DecisionVarDomain shape, model::DecisionVarKind kind,
                                                    const BoundValue& lower, const BoundValue& upper,
                                                    std::shared_ptr<const FixedValue> fixed,
                                                    std::optional<std::string> description);

  // The entry registered under the name, or UnknownName with its text.
  Result<const DecisionVarEntry*, DVarNamespaceError> lookup(Symbol name) const;

  // Entries in registration order (which is id order).
  const tsl::ordered_map<Symbol, DecisionVarEntry>& entries() const { return entries_; }
  // The bounds that differ from their kind's default, by id (one flat
  // array in id order: ids only grow, so each entry is appended).
  using BoundsById = zelqa::IdMap<std::uint64_t, std::pair<double, double>>;
  const BoundsById& bounds() const { return bounds_; }
  DecisionVarId next_id() const { return DecisionVarId(next_id_); }

 private:
  tsl::ordered_map<Symbol, DecisionVarEntry> entries_;
  BoundsById bounds_;
  std::uint64_t next_id_ = 0;
};

// The (lower, upper) default of a kind: (0, 1) for Binary, (-inf, +inf)
// for every other kind.
std::pair<double, double> default_bounds(model::DecisionVarKind kind);

// The bound's value at the element with this subscript, as a float: a
// uniform number everywhere; a tensor at the subscript's integers (each
// non-negative and below its axis length); a dictionary at the subscript as
// a key. A subscript the bound does not cover fails with SubscriptOutOfRange
// ("bound given for the variable", the bound's axis lengths or its keys).
Result<double, DVarRegisterError> eval_bound(const BoundValue& bound, std::string_view name,
                                             const Subscript& subscript);

// The instance format's text for a refused (lower, upper) pair, or nothing
// when the pair is valid.
std::optional<std::string> bound_error_text(double lower, double upper);

// Row-major (last axis fastest) conversions between offsets and indices.
// unravel_index: nothing when the offset is not below the element count.
std::optional<std::vector<std::uint64_t>> unravel_index(std::uint64_t offset, const std::vector<std::uint64_t>& dims);
// index_in_shape: one integer key per axis, each in [0, length).
bool index_in_shape(const Subscript& s, const std::vector<std::uint64_t>& dims);
// ravel_index: the offset of such a subscript, else nothing.
std::optional<std::uint64_t> ravel_index(const Subscript& s, const std::vector<std::uint64_t>& dims);
// ravel_positions: ravel_index of the subscript of these integers, one per
// axis, without making it: nothing for a position outside its axis or
// beyond the largest integer a subscript holds.
std::optional<std::uint64_t> ravel_positions(std::span<const std::uint64_t> index,
                                             const std::vector<std::uint64_t>& dims);

// The subscript at an offset of a domain (integers of the row-major index,
// or the domain's key), and the offset of a subscript.
std::optional<Subscript> domain_subscript_at(const DecisionVarDomain& domain, std::uint64_t offset);
std::optional<std::uint64_t> domain_offset_of(const DecisionVarDomain& domain, const Subscript& s);

}  // namespace corvane::compiler
