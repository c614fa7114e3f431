// Sizes, keys at positions, membership, positions and enumeration of key
// domains.
#include "corvane_zelqa_compiler/domains/dict_keys_domain.h"

#include <algorithm>
#include <utility>

#include "corvane_model/array_shape.h"
#include "support/overloaded.h"

namespace corvane::compiler {

namespace {

// Translates between positions and subscripts, with the last component varying fastest. Products
// and shapes are not stored key by key: a position is split into mixed-radix digits, one per
// component, and for products `position` folds the digits back. An explicit domain answers from
// its set of keys and their order in it. SubscriptIterator counts up to a total fixed at its
// creation and computes each subscript from its position through `at`.
std::vector<std::uint64_t> component_sizes(const dict_keys_domain::Product& p) {
  std::vector<std::uint64_t> sizes;
  sizes.reserve(p.components.size());
  for (const auto& c : p.components) sizes.push_back(c.size());
  return sizes;
}

// Each digit selects an element within the component of the same index. A position past the last
// key, or an empty component, already fails in the digit split.
std::optional<Subscript> product_key_at(const dict_keys_domain::Product& p, std::uint64_t position) {
  auto digits = mixed_radix_digits(position, component_sizes(p));
  if (!digits) return std::nullopt;
  std::vector<SubscriptElement> elements;
  elements.reserve(digits->size());
  for (std::size_t i = 0; i < digits->size(); ++i) {
    auto e = p.components[i].element_at((*digits)[i]);
    if (!e) return std::nullopt;
    elements.push_back(std::move(*e));
  }
  return Subscript(std::move(elements));
}

}  // namespace

// Splits off the last radix first, which makes it the fastest. With radices [2, 3], position 5
// gives 5 % 3 = 2, then 1 % 2 = 1, so the digits are [1, 2] with nothing left; position 6 gives 0
// and 0 but leaves 1, and fails.
std::optional<std::vector<std::uint64_t>> mixed_radix_digits(std::uint64_t position,
                                                             const std::vector<std::uint64_t>& radices) {
  std::vector<std::uint64_t> digits(radices.size(), 0);
  // The test comes before the decrement, so the unsigned index stops at 0 without wrapping.
  // Without radices the loop is skipped, and only position 0 succeeds, with no digits.
  for (std::size_t k = radices.size(); k-- > 0;) {
    const std::uint64_t r = radices[k];
    // An empty axis leaves no valid position, and the modulo below would divide by zero.
    if (r == 0) return std::nullopt;
    digits[k] = position % r;
    position /= r;
  }
  // What is left over lies past the product of the radices.
  if (position != 0) return std::nullopt;
  return digits;
}

DictKeysDomain DictKeysDomain::concrete(std::vector<Subscript> keys) {
  SubscriptSet entries;
  for (auto& k : keys) entries.insert(std::move(k));
  return concrete_entries(std::move(entries));
}

DictKeysDomain DictKeysDomain::concrete_entries(SubscriptSet entries) {
  dict_keys_domain::Concrete c;
  c.entries = std::move(entries);
  // Without keys there is no first key to inspect, and the list of tables stays empty.
  if (c.entries.empty()) return {std::move(c)};
  // The first key decides which positions get a table.
  const Subscript& first = *c.entries.begin();
  c.component_mappings.reserve(first.size());
  for (const auto& e : first.elements) {
    // An integer position gets no table; other positions get an empty set, which the loop below
    // fills. Keys (1, "a") and (2, "b") end with no table for the first position and {"a", "b"}
    // for the second.
    if (e.is_integer()) {
      c.component_mappings.emplace_back(std::nullopt);
    } else {
      c.component_mappings.emplace_back(SubscriptElementSet{});
    }
  }
  for (const auto& key : c.entries) {
    // Keys may differ in length from the first one; the smaller length keeps both indexes in
    // range.
    const std::size_t n = std::min(key.size(), c.component_mappings.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (c.component_mappings[i]) c.component_mappings[i]->insert(key.elements[i]);
    }
  }
  return {std::move(c)};
}

Result<std::uint64_t, typing::ConversionError> DictKeysDomain::size() const {
  if (const auto* c = std::get_if<dict_keys_domain::Concrete>(&v)) return static_cast<std::uint64_t>(c->entries.size());
  // A product with an empty component is empty, however large the others.
  return model::checked_element_count(component_sizes(std::get<dict_keys_domain::Product>(v)));
}

std::optional<Subscript> DictKeysDomain::key_at(std::uint64_t position) const {
  if (const auto* c = std::get_if<dict_keys_domain::Concrete>(&v)) {
    // Tested before `nth`, whose result is read at once and must therefore refer to a key.
    if (position >= c->entries.size()) return std::nullopt;
    return c->entries.nth(static_cast<std::size_t>(position))[0];
  }
  return product_key_at(std::get<dict_keys_domain::Product>(v), position);
}

bool DictKeysDomain::contains(const Subscript& s) const {
  if (const auto* c = std::get_if<dict_keys_domain::Concrete>(&v)) return c->entries.find(s) != c->entries.end();
  const auto& p = std::get<dict_keys_domain::Product>(v);
  if (s.size() != p.components.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Membership asks each component separately and never forms the overall position, so it also
    // works for a product whose size exceeds 64 bits.
    if (!p.components[i].position(s.elements[i])) return false;
  }
  return true;
}

std::optional<std::uint64_t> DictKeysDomain::position(const Subscript& s) const {
  if (const auto* c = std::get_if<dict_keys_domain::Concrete>(&v)) {
    const auto it = c->entries.find(s);
    if (it == c->entries.end()) return std::nullopt;
    // The distance from the start is the same number that `key_at` takes, so the two undo each
    // other.
    return static_cast<std::uint64_t>(it - c->entries.begin());
  }
  const auto& p = std::get<dict_keys_domain::Product>(v);
  if (s.size() != p.components.size()) return std::nullopt;
  // Horner's rule: each step multiplies by the next component's size.
  std::uint64_t pos = 0;
  // With sizes [2, 3] and digits [1, 2]: 0 * 2 + 1 = 1, then 1 * 3 + 2 = 5, the reverse of
  // `mixed_radix_digits`.
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto digit = p.components[i].position(s.elements[i]);
    if (!digit) return std::nullopt;
    // On overflow the answer is nothing, rather than a wrapped number that could be the position
    // of another key.
    if (__builtin_mul_overflow(pos, p.components[i].size(), &pos)) return std::nullopt;
    if (__builtin_add_overflow(pos, *digit, &pos)) return std::nullopt;
  }
  return pos;
}

std::optional<std::uint64_t> DictKeysDomain::position(OneIntegerKey k) const {
  if (const auto* c = std::get_if<dict_keys_domain::Concrete>(&v)) {
    // Searches by the integer itself, without building a Subscript for the lookup.
    const auto it = c->entries.find(k);
    if (it == c->entries.end()) return std::nullopt;
    return static_cast<std::uint64_t>(it - c->entries.begin());
  }
  // One component: the position is its digit.
  const auto& p = std::get<dict_keys_domain::Product>(v);
  // A lone integer can only name a key of one component.
  if (p.components.size() != 1) return std::nullopt;
  return p.components[0].position(model::PrimValue::integer(k.value));
}

// Has to agree with the hash of the equal one-element subscript; if the two drift apart, the
// integer lookup in `position` misses keys that are present.
std::size_t SubscriptSetHash::operator()(OneIntegerKey k) const noexcept {
  // As the hash of the subscript of that one element.
  Hasher h;
  h.u64(1);
  model::hash_into(h, model::PrimValue::integer(k.value));
  return static_cast<std::size_t>(h.finish());
}

// The iterator points into this domain's product or entries and does not own them, so the domain
// must outlive it unless the caller attaches an owner with `keep_alive`. Only a product can fail
// here, when its count overflows; an explicit domain's count is the size of its set.
Result<SubscriptIterator, typing::ConversionError> DictKeysDomain::keys() const& {
  if (const auto* c = std::get_if<dict_keys_domain::Concrete>(&v)) return SubscriptIterator::over_entries(*c);
  auto n = size();
  if (!n) return err(std::move(n).error());
  return SubscriptIterator::over_product(std::get<dict_keys_domain::Product>(v), *n);
}

void write_debug(ast::DebugOut& o, const DictKeysDomain& d) {
  if (const auto* p = std::get_if<dict_keys_domain::Product>(&d.v)) {
    ast::write_tuple(o, "Product", p->components);
    return;
  }
  const auto& c = std::get<dict_keys_domain::Concrete>(d.v);
  o.record("Concrete")
      .field_with("entries", [&](ast::DebugOut& out) { out.set().entries(c.entries.begin(), c.entries.end()).finish(); })
      .field_with("component_mappings",
                  [&](ast::DebugOut& out) {
                    auto list = out.list();
                    for (const auto& m : c.component_mappings) {
                      list.entry_with([&](ast::DebugOut& e) {
                        // Integer positions carry no table and print as None; the others print
                        // their elements as a set within Some.
                        if (!m) {
                          e.unit("None");
                          return;
                        }
                        e.tuple("Some")
                            .field_with([&](ast::DebugOut& s) { s.set().entries(m->begin(), m->end()).finish(); })
                            .finish();
                      });
                    }
                    list.finish();
                  })
      .finish();
}

SubscriptIterator SubscriptIterator::over_shape(std::vector<std::uint64_t> dims, std::uint64_t count) {
  SubscriptIterator it;
  // The iterator owns its axes, unlike the product and the entries below, which it only points to.
  it.dims_ = std::move(dims);
  it.count_ = count;
  return it;
}

SubscriptIterator SubscriptIterator::over_product(const dict_keys_domain::Product& p, std::uint64_t count) {
  SubscriptIterator it;
  it.product_ = &p;
  it.count_ = count;
  return it;
}

SubscriptIterator SubscriptIterator::over_entries(const dict_keys_domain::Concrete& c) {
  SubscriptIterator it;
  it.concrete_ = &c;
  // Taken once: the total does not follow later changes to the set.
  it.count_ = c.entries.size();
  return it;
}

std::optional<Subscript> SubscriptIterator::at(std::uint64_t position) const {
  // The pointer that is set decides the form; with neither set, the position is read against
  // `dims_`.
  if (concrete_) {
    if (position >= concrete_->entries.size()) return std::nullopt;
    return concrete_->entries.nth(static_cast<std::size_t>(position))[0];
  }
  if (product_) return product_key_at(*product_, position);
  auto digits = mixed_radix_digits(position, dims_);
  if (!digits) return std::nullopt;
  std::vector<SubscriptElement> elements;
  elements.reserve(digits->size());
  for (std::uint64_t d : *digits) {
    // An index past the signed range has no integer element.
    if (d > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    elements.push_back(SubscriptElement::integer(static_cast<std::int64_t>(d)));
  }
  return Subscript(std::move(elements));
}

std::optional<Subscript> SubscriptIterator::next() {
  // Positions without a key (only past the signed integer range) are
  // skipped.
  while (next_ < count_) {
    // The counter advances even when there is no subscript, which lets the loop pass a skipped
    // position and still end. Once it reaches the total, further calls keep returning nothing.
    auto s = at(next_++);
    if (s) return s;
  }
  return std::nullopt;
}

}  // namespace corvane::compiler
