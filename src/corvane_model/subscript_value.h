// SubscriptValue: the value of one subscript of a constraint instance (the
// values a family's index variables take): a number, a text, a boolean, a
// tuple, a delayed array or a delayed jagged array of subscript values.
// Copies copy texts and lists and share the arrays' functions (nothing is
// evaluated). Equality compares numbers by value (an integer equals the
// float it converts to, NaN equals NaN) and arrays element by element;
// hashing feeds equal streams for equal values; the JSON text is what the
// compiled instance stores under "forall.N".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/number.h"
#include "corvane_model/delayed_array.h"
#include "corvane_model/delayed_jagged_array.h"
#include "corvane_model/value_hash.h"
#include "support/hasher.h"
#include "support/result.h"

namespace corvane::model {

struct SubscriptValue {
  struct Tuple {
    std::vector<SubscriptValue> items;
  };
  // Declaration order is the hash discriminant.
  enum class Kind : std::uint8_t { Constant, String, Bool, Tuple, Tensor, JaggedArray };
  using Variant = std::variant<ast::Number, std::string, bool, Tuple, DelayedArray<SubscriptValue>,
                               DelayedJaggedArray<SubscriptValue>>;
  Variant v;

  explicit SubscriptValue(Variant value);
  // Copying a nested tuple recurses per level and stops with an
  // InternalError when the stack runs low; destruction frees nested tuples
  // without recursion.
  SubscriptValue(const SubscriptValue&);
  SubscriptValue(SubscriptValue&&) noexcept;
  SubscriptValue& operator=(const SubscriptValue&);
  SubscriptValue& operator=(SubscriptValue&&) noexcept;
  ~SubscriptValue();

  static SubscriptValue constant(ast::Number n);
  static SubscriptValue string(std::string s);
  static SubscriptValue boolean(bool b);
  static SubscriptValue tuple(std::vector<SubscriptValue> items);
  static SubscriptValue tensor(DelayedArray<SubscriptValue> a);
  static SubscriptValue jagged(DelayedJaggedArray<SubscriptValue> a);

  Kind kind() const { return static_cast<Kind>(v.index()); }
};

bool operator==(const SubscriptValue& a, const SubscriptValue& b);

// Discriminant word; then a number by the number rule, a text, one byte
// for a boolean, a tuple's length and items, a tensor's number of axes,
// axis lengths and (unless an axis is 0) every element in row-major order,
// a jagged array's materialised tree and levels.
void hash_subscript_value(HashStream& s, const SubscriptValue& v);
void hash_subscript_value(Hasher& h, const SubscriptValue& v);
struct SubscriptValueHash {
  std::size_t operator()(const SubscriptValue& v) const;
};

// Appends the compact JSON text: numbers and texts as JSON, tuples as
// arrays, tensors as {"v":1,"dim":[..],"data":[..]} (elements row-major),
// jagged arrays as {"data":<nested lists>,"dim":n}. Fails (with the text
// written so far left in `out`) when a tensor's element count does not fit
// in 64 bits.
Result<Unit, std::string> write_json(std::string& out, const SubscriptValue& v);

// Constant(Integer(2)), String("a"), Bool(true), Tuple([..]),
// Tensor(DelayedArray { shape: [..], data: [..] }),
// JaggedArray(JaggedArray { data: [..], dim: n }).
void write_debug(ast::DebugOut& o, const SubscriptValue& v);

}  // namespace corvane::model
