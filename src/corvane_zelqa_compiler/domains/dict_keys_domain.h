// DictKeysDomain: the keys of a dictionary-keyed decision variable, either
// the product of per-position key components or an explicit list of keys;
// sizes, the key at a position, membership and positions of keys.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <tsl/ordered_set.h>

#include "corvane_ast/debug.h"
#include "corvane_ast/print_sink.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_zelqa_compiler/domains/key_component_domain.h"
#include "corvane_zelqa_compiler/domains/subscript.h"
#include "support/result.h"

namespace corvane::compiler {

class SubscriptIterator;

// A key of one integer element, looked up without making its subscript.
struct OneIntegerKey {
  std::int64_t value;
};
// The hash and equality of subscripts, which also take a OneIntegerKey as
// the subscript of that one element.
struct SubscriptSetHash : SubscriptHash {
  using is_transparent = void;
  using SubscriptHash::operator();
  std::size_t operator()(OneIntegerKey k) const noexcept;
};
struct SubscriptSetEqual {
  using is_transparent = void;
  bool operator()(const Subscript& a, const Subscript& b) const { return a == b; }
  bool operator()(OneIntegerKey a, const Subscript& b) const {
    return b.size() == 1 && b.elements[0] == model::PrimValue::integer(a.value);
  }
  bool operator()(const Subscript& a, OneIntegerKey b) const { return (*this)(b, a); }
};

// Insertion-ordered sets of keys and of key elements.
using SubscriptSet = tsl::ordered_set<Subscript, SubscriptSetHash, SubscriptSetEqual>;
using SubscriptElementSet = tsl::ordered_set<SubscriptElement, model::PrimValueHash>;

namespace dict_keys_domain {
// All combinations of the components' values, the last position fastest.
struct Product {
  std::vector<KeyComponentDomain> components;
};
// The keys themselves, in insertion order. `component_mappings` has one
// entry per position of the first key: none where that key holds an
// integer, else the elements seen at that position over all keys, in order
// of first occurrence.
struct Concrete {
  SubscriptSet entries;
  std::vector<std::optional<SubscriptElementSet>> component_mappings;
};
}  // namespace dict_keys_domain

struct DictKeysDomain {
  std::variant<dict_keys_domain::Product, dict_keys_domain::Concrete> v;

  static DictKeysDomain product(std::vector<KeyComponentDomain> components) {
    return {dict_keys_domain::Product{std::move(components)}};
  }
  // The explicit domain of the keys, each kept once at its first position,
  // with its position tables.
  static DictKeysDomain concrete(std::vector<Subscript> keys);
  // The same over keys already kept once each, in order.
  static DictKeysDomain concrete_entries(SubscriptSet entries);

  bool is_product() const { return v.index() == 0; }

  // The number of keys: the product of the component sizes (1 without
  // components, 0 when a component is empty), or the number of entries. A
  // product beyond 64 bits fails with the ConversionError ShapeError "the
  // shape does not fit in type limits".
  Result<std::uint64_t, typing::ConversionError> size() const;

  // The key at a linear position (mixed radix over the component sizes,
  // the last component fastest; the entry at that position of an explicit
  // domain), or nothing at or past the size.
  std::optional<Subscript> key_at(std::uint64_t position) const;
  // Whether the subscript is one of the keys.
  bool contains(const Subscript& s) const;
  // The linear position of a key, or nothing when it is not a key (or, in a
  // product larger than 64 bits, when its position needs more).
  std::optional<std::uint64_t> position(const Subscript& s) const;
  // The same for the subscript of one integer element, without making it.
  std::optional<std::uint64_t> position(OneIntegerKey k) const;

  // The keys in position order, computed one at a time; the iterator
  // borrows the domain, so a temporary domain cannot give one. Fails only
  // when the size does not fit (see size).
  Result<SubscriptIterator, typing::ConversionError> keys() const&;
  void keys() const&& = delete;

  // "(3, {p, q})" for a product; "[(p,3), (q,1), (p,2), ...]" for explicit
  // keys, at most three of them. Returns false when a write failed.
  bool fmt(ast::TextSink& out) const;
  std::string display() const;
};

// Product([RangeNat(2), ..]); Concrete { entries: {Subscript([..]), ..},
// component_mappings: [None, Some({String("p"), ..})] }.
void write_debug(ast::DebugOut& o, const DictKeysDomain& d);

// Owned subscripts of a domain in row-major order (the last position
// fastest), each computed when it is asked for. An iterator over a
// borrowed domain must not outlive it.
class SubscriptIterator {
 public:
  // The integer subscripts of a shape; `count` is its checked element count.
  static SubscriptIterator over_shape(std::vector<std::uint64_t> dims, std::uint64_t count);
  // The keys of a product domain, `count` of them.
  static SubscriptIterator over_product(const dict_keys_domain::Product& p, std::uint64_t count);
  // The entries of an explicit domain.
  static SubscriptIterator over_entries(const dict_keys_domain::Concrete& c);

  // Keeps the owner of a borrowed domain alive as long as the iterator.
  void keep_alive(std::shared_ptr<const void> owner) { owner_ = std::move(owner); }

  std::optional<Subscript> next();
  // How many positions are left (an upper bound on the subscripts left).
  std::uint64_t remaining() const { return count_ - next_; }

 private:
  std::optional<Subscript> at(std::uint64_t position) const;

  std::vector<std::uint64_t> dims_;                      // shape
  const dict_keys_domain::Product* product_ = nullptr;    // product
  const dict_keys_domain::Concrete* concrete_ = nullptr;  // entries
  std::shared_ptr<const void> owner_;
  std::uint64_t count_ = 0;
  std::uint64_t next_ = 0;
};

// The mixed-radix digits of a position over the radices, the last radix
// fastest; nothing when the position is at or past their product or a
// radix is 0.
std::optional<std::vector<std::uint64_t>> mixed_radix_digits(std::uint64_t position,
                                                             const std::vector<std::uint64_t>& radices);

}  // namespace corvane::compiler
