// Registration of decision variables, bound evaluation per element and the
// row-major index helpers.
#include "corvane_zelqa_compiler/namespaces/decision_var_namespace.h"

#include <cmath>
#include <limits>

#include "corvane_model/array_shape.h"
#include "corvane_zelqa_compiler/functions/reference_evaluation.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

// The row-major offset of positions inside the shape (position(k) below
// dims[k]), so below the element count; the count itself may not fit,
// hence the overflow checks.
template <class Position>
std::optional<std::uint64_t> ravel_in_shape(const std::vector<std::uint64_t>& dims, Position&& position) {
  // Horner's scheme, one axis at a time from the slowest. With dims {2, 3, 4} and positions (1, 2,
  // 3) the offset goes 0*2+1 = 1, 1*3+2 = 5, 5*4+3 = 23, the last of 24 elements. A shape without
  // axes gives 0.
  std::uint64_t offset = 0;
  for (std::size_t k = 0; k < dims.size(); ++k) {
    std::uint64_t scaled = 0;
    if (__builtin_mul_overflow(offset, dims[k], &scaled)) return std::nullopt;
    if (__builtin_add_overflow(scaled, position(k), &offset)) return std::nullopt;
  }
  return offset;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

std::string float_text(double x) { return number_display(ast::Number(x)); }

// The shape passed here is the domain the bound covers, not the variable's own, so the message
// shows what the subscript was checked against.
DVarRegisterError bound_not_covered(std::string_view name, const Subscript& subscript, DecisionVarDomain shape) {
  return DVarNamespaceError::subscript_out_of_range(std::string(name), subscript, kBoundWhat, std::move(shape));
}

DVarRegisterError shape_overflow() {
  return DVarNamespaceError::conversion(typing::ConversionError::shape_error("the shape does not fit in type limits"));
}

// A failure carried by the element is passed on as the CompileError alternative and is not turned
// into a namespace error.
Result<double, DVarRegisterError> element_as_float(BoundElement element) {
  if (!element.ok()) return err(DVarRegisterError(std::move(element).error()));
  return element.value().as_double();
}

// The subscript's length is not compared with the number of axes here. The k < dims.size() test
// only keeps the read of dims in range; a subscript of another length goes on to get, and an empty
// answer from it becomes the same refusal.
Result<double, DVarRegisterError> tensor_bound(const bound_value::Tensor& t, std::string_view name,
                                               const Subscript& subscript) {
  const auto& dims = t.values.shape();
  // Made as a lambda so that the axis lengths are copied only when an element is refused.
  auto refuse = [&] {
    return bound_not_covered(name, subscript, DecisionVarDomain::shape({dims.begin(), dims.end()}));
  };
  std::vector<std::uint64_t> index;
  index.reserve(subscript.size());
  for (std::size_t k = 0; k < subscript.size(); ++k) {
    const auto* i = std::get_if<std::int64_t>(&subscript.elements[k].v);
    // The sign is tested before the cast to unsigned, which would turn -1 into
    // 18446744073709551615.
    if (i == nullptr || *i < 0) return err(refuse());
    const auto u = static_cast<std::uint64_t>(*i);
    if (k < dims.size() && u >= dims[k]) return err(refuse());
    index.push_back(u);
  }
  auto element = t.values.get(index);
  if (!element) return err(refuse());
  return element_as_float(std::move(*element));
}

// The stored key a subscript addresses: a single key for one element (or
// the one-element tuple when the dictionary is keyed by tuples), a tuple
// for any other number of elements.
std::optional<model::DictKey> find_key(const model::DelayedDict<BoundElement>& d, const Subscript& s) {
  // The single form is tried first, so it wins when a dictionary holds both 3 and the tuple (3).
  if (s.size() == 1) {
    auto single = model::DictKey::prim(s.elements[0]);
    if (d.contains_key(single)) return single;
  }
  auto tuple = model::DictKey::tuple(s.elements);
  if (d.contains_key(tuple)) return tuple;
  return std::nullopt;
}

// The bound's keys as an explicit domain, for the message.
DecisionVarDomain dict_bound_domain(const model::DelayedDict<BoundElement>& d) {
  // This walks the whole key list, so dict_bound calls it only once a subscript has been refused.
  std::vector<Subscript> keys;
  d.keys().for_each([&](model::DictKey&& k) { keys.push_back(Subscript::from_key(std::move(k))); });
  return DecisionVarDomain::from_dict_keys(DictKeys::make(DictKeysDomain::concrete(std::move(keys))));
}

// The value is read with the key find_key returned, in the form the dictionary holds, so get is
// never asked for a key that contains_key denied.
Result<double, DVarRegisterError> dict_bound(const bound_value::Dict& b, std::string_view name,
                                             const Subscript& subscript) {
  auto key = find_key(b.values, subscript);
  if (!key) return err(bound_not_covered(name, subscript, dict_bound_domain(b.values)));
  return element_as_float(b.values.get(*key));
}

}  // namespace

// register_variable leaves out of bounds_ the elements whose pair equals this one, so an id
// without an entry there means these values for its kind.
std::pair<double, double> default_bounds(model::DecisionVarKind kind) {
  if (kind == model::DecisionVarKind::Binary) return {0.0, 1.0};
  return {-kInf, kInf};
}

std::optional<std::string> bound_error_text(double lower, double upper) {
  // NaN has to be tested first: every ordered comparison with NaN is false, so such a pair would
  // pass both tests below.
  if (std::isnan(lower) || std::isnan(upper))
    return "lower(" + float_text(lower) + ") or upper(" + float_text(upper) + ") never be NAN";
  // The pairs (+inf, +inf) and (-inf, -inf) are caught only here, since the order test below
  // accepts equal bounds. A finite equal pair such as (2, 2) is valid, and so is (-inf, +inf).
  if (lower >= kInf || upper <= -kInf)
    return "lower(" + float_text(lower) + ") = +inf or upper(" + float_text(upper) + ") = -inf is not allowed";
  if (upper < lower)
    return "Lower is larger than Upper: lower(" + float_text(lower) + ") > upper(" + float_text(upper) + ")";
  return std::nullopt;
}

Result<double, DVarRegisterError> eval_bound(const BoundValue& bound, std::string_view name,
                                             const Subscript& subscript) {
  if (const auto* u = std::get_if<bound_value::Uniform>(&bound.v)) return u->value.as_double();
  if (const auto* t = std::get_if<bound_value::Tensor>(&bound.v)) return tensor_bound(*t, name, subscript);
  return dict_bound(std::get<bound_value::Dict>(bound.v), name, subscript);
}

// Checks that change nothing come first, then bounds_ is filled, and next_id_ and entries_ change
// last. An error returned once bounds_ may have grown must go through refuse, which takes the
// block's bounds out again.
Result<Unit, DVarRegisterError> DecisionVarNamespace::register_variable(Symbol name, DecisionVarDomain shape,
                                                                        model::DecisionVarKind kind,
                                                                        const BoundValue& lower,
                                                                        const BoundValue& upper,
                                                                        std::shared_ptr<const FixedValue> fixed,
                                                                        std::optional<std::string> description) {
  if (entries_.contains(name)) return err(DVarRegisterError(DVarNamespaceError::already_registered_name(name)));
  auto count = shape.size();
  if (!count) return err(DVarRegisterError(DVarNamespaceError::conversion(std::move(count).error())));
  // Written as a subtraction because next_id_ + *count could wrap. With next_id_ at 10, a count up
  // to 2^64 - 11 is accepted, which puts end_id at 2^64 - 1 at most.
  if (*count > std::numeric_limits<std::uint64_t>::max() - next_id_) return err(shape_overflow());

  // The shape is copied, not moved, because its subscripts are still listed from the parameter
  // below.
  DecisionVarEntry entry{shape,      std::move(description), DecisionVarId(next_id_), DecisionVarId(next_id_ + *count),
                         std::move(fixed), kind};
  const std::string name_text(name.str());
  const auto defaults = default_bounds(kind);
  auto subscripts = shape.subscripts();
  if (!subscripts) return err(DVarRegisterError(DVarNamespaceError::conversion(std::move(subscripts).error())));
  std::uint64_t id = entry.first_id.value;
  // A refused element drops the bounds its block kept so far: the ids stay
  // free for the next variable, which must not inherit them.
  auto refuse = [&](DVarRegisterError e) -> Result<Unit, DVarRegisterError> {
    // Earlier variables hold only smaller ids, so everything from first_id on belongs to this
    // block. With first_id 10 and stored ids 3, 7, 10 and 12, the entries 10 and 12 go.
    bounds_.erase(bounds_.lower_bound(entry.first_id.value), bounds_.end());
    return err(std::move(e));
  };
  // Bounds that are one number each hold the same pair at every element:
  // it is checked once (the text names no element) and kept for the whole
  // block, with no subscript made per element.
  const auto* uniform_lower = std::get_if<bound_value::Uniform>(&lower.v);
  const auto* uniform_upper = std::get_if<bound_value::Uniform>(&upper.v);
  // Reference evaluation sends uniform bounds through the loop per element as well. A uniform
  // bound paired with a tensor or dictionary also takes that loop.
  if (uniform_lower != nullptr && uniform_upper != nullptr && !reference_evaluation()) {
    const double l = uniform_lower->value.as_double();
    const double u = uniform_upper->value.as_double();
    // A variable without elements accepts even an invalid pair, just as the loop below would,
    // since it has no element to check.
    if (*count != 0) {
      if (auto text = bound_error_text(l, u)) return refuse(DVarNamespaceError::bound_error(std::move(*text)));
    }
    if (l != defaults.first || u != defaults.second) {
      for (; id != entry.end_id.value; ++id) bounds_.insert_or_assign(id, std::make_pair(l, u));
    }
    // Moving id to the end makes the loop below stop before its first subscript.
    id = entry.end_id.value;
  }
  // The end is tested before next() is called, so no more subscripts are drawn than there are ids.
  // If the list runs out early, id stays short of the end and the check after the loop throws.
  while (auto subscript = id == entry.end_id.value ? std::nullopt : subscripts.value().next()) {
    // The lower bound is evaluated first, so its error is the one reported when both fail at an
    // element.
    auto l = eval_bound(lower, name_text, *subscript);
    if (!l) return refuse(std::move(l).error());
    auto u = eval_bound(upper, name_text, *subscript);
    if (!u) return refuse(std::move(u).error());
    if (auto text = bound_error_text(*l, *u)) return refuse(DVarNamespaceError::bound_error(std::move(*text)));
    // Ids only grow, so each goes in at the end of the array.
    if (*l != defaults.first || *u != defaults.second) bounds_.insert_or_assign(id, std::make_pair(*l, *u));
    ++id;
  }
  if (id != entry.end_id.value) throw InternalError("a decision-variable domain listed fewer subscripts than its size");
  // The next block starts where this one ends. A variable with no elements leaves next_id_ as it
  // was, so the variable after it has the same first_id.
  next_id_ = entry.end_id.value;
  entries_.emplace(name, std::move(entry));
  return Unit{};
}

// The pointer leads into entries_, so it must not outlive the namespace.
Result<const DecisionVarEntry*, DVarNamespaceError> DecisionVarNamespace::lookup(Symbol name) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) return err(DVarNamespaceError::unknown_name(std::string(name.str())));
  return &it->second;
}

std::optional<std::vector<std::uint64_t>> unravel_index(std::uint64_t offset,
                                                        const std::vector<std::uint64_t>& dims) {
  auto count = model::element_count(dims);
  // A count of 0 refuses every offset, so the divisions below never meet an axis of length 0.
  if (!count || offset >= *count) return std::nullopt;
  std::vector<std::uint64_t> index(dims.size());
  // Peels off the fastest axis first. Offset 23 in dims {2, 3, 4} gives 23 % 4 = 3, then 5 % 3 =
  // 2, then 1 % 2 = 1, so the index is (1, 2, 3).
  for (std::size_t k = dims.size(); k-- > 0;) {
    index[k] = offset % dims[k];
    offset /= dims[k];
  }
  return index;
}

// The lengths must agree before the loop may read both lists with one k. Elements are matched by
// the type they hold, without conversion, so one not held as a 64-bit integer is refused.
bool index_in_shape(const Subscript& s, const std::vector<std::uint64_t>& dims) {
  if (s.size() != dims.size()) return false;
  for (std::size_t k = 0; k < dims.size(); ++k) {
    const auto* i = std::get_if<std::int64_t>(&s.elements[k].v);
    if (i == nullptr || *i < 0 || static_cast<std::uint64_t>(*i) >= dims[k]) return false;
  }
  return true;
}

std::optional<std::uint64_t> ravel_index(const Subscript& s, const std::vector<std::uint64_t>& dims) {
  if (!index_in_shape(s, dims)) return std::nullopt;
  // index_in_shape has checked that every element is a non-negative integer.
  auto position = [&](std::size_t k) { return static_cast<std::uint64_t>(std::get<std::int64_t>(s.elements[k].v)); };
  return ravel_in_shape(dims, position);
}

std::optional<std::uint64_t> ravel_positions(std::span<const std::uint64_t> index,
                                             const std::vector<std::uint64_t>& dims) {
  if (index.size() != dims.size()) return std::nullopt;
  for (std::size_t k = 0; k < dims.size(); ++k) {
    // The first test matters only on an axis longer than 2^63 - 1, where it keeps the answer equal
    // to that of ravel_index, whose subscripts hold signed integers.
    if (index[k] > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) || index[k] >= dims[k])
      return std::nullopt;
  }
  return ravel_in_shape(dims, [&](std::size_t k) { return index[k]; });
}

// For a shape the offset is unravelled into integers; for dictionary keys it is the position in
// the key list. An offset past the end of a shape gives nothing.
std::optional<Subscript> domain_subscript_at(const DecisionVarDomain& domain, std::uint64_t offset) {
  if (const auto* shape = std::get_if<decision_var_domain::Shape>(&domain.v)) {
    auto index = unravel_index(offset, shape->dims);
    if (!index) return std::nullopt;
    Subscript s;
    s.elements.reserve(index->size());
    for (std::uint64_t i : *index) s.elements.push_back(SubscriptElement::integer(static_cast<std::int64_t>(i)));
    return s;
  }
  return std::get<decision_var_domain::DictKeys>(domain.v).keys->entries.key_at(offset);
}

std::optional<std::uint64_t> domain_offset_of(const DecisionVarDomain& domain, const Subscript& s) {
  if (const auto* shape = std::get_if<decision_var_domain::Shape>(&domain.v)) return ravel_index(s, shape->dims);
  const auto& keys = *std::get<decision_var_domain::DictKeys>(domain.v).keys;
  // For product keys a subscript of the wrong length is answered here and never reaches position;
  // other key sets are searched with it as it is.
  if (s.size() != keys.elem_type.size() && keys.entries.is_product()) return std::nullopt;
  return keys.entries.position(s);
}

}  // namespace corvane::compiler
