// Construction, equality, hashing, JSON and debug form of SubscriptValue.
#include "corvane_model/subscript_value.h"

#include "corvane_model/element_value.h"
#include "corvane_model/jagged_debug.h"
#include "corvane_model/value_json.h"
#include "support/overloaded.h"

namespace corvane::model {
namespace {

using Tensor = DelayedArray<SubscriptValue>;
using Jagged = DelayedJaggedArray<SubscriptValue>;

// Walks a SubscriptValue by visiting its variant and recursing into tuples, tensors and jagged
// arrays, to compare, hash, serialise or print it. Tensor elements come from call_element at each
// index visited, so the cost of a walk grows with the element count. Equality and hashing must
// change together, or equal values could hash differently. Comparing, hashing, copying and writing
// JSON check the remaining stack on each level, while the destructor unrolls nested tuples in a
// loop. Tensors are compared by shape first, so that one cursor's index fits both.
bool tensors_equal(const Tensor& a, const Tensor& b) {
  if (a.shape() != b.shape()) return false;
  for (IndexCursor c(a.shape()); !c.done(); c.advance()) {
    if (!(a.call_element(c.index()) == b.call_element(c.index()))) return false;
  }
  return true;
}

// JSON of one value; the first failure is kept in `error` and ends the
// walk of the containers above it.
bool json_into(std::string& out, const SubscriptValue& v, std::string& error) {
  // Runs before the visit because tuple items and array elements come back here one level deeper;
  // a deeply nested value stops at this check instead of overrunning the stack.
  check_value_nesting_stack();
  return std::visit(
      Overloaded{
          [&](const ast::Number& n) {
            write_json_number(out, n);
            return true;
          },
          [&](const std::string& s) {
            write_json_string(out, s);
            return true;
          },
          [&](bool b) {
            out.append(b ? "true" : "false");
            return true;
          },
          [&](const SubscriptValue::Tuple& t) {
            out.push_back('[');
            for (std::size_t i = 0; i < t.items.size(); ++i) {
              if (i > 0) out.push_back(',');
              if (!json_into(out, t.items[i], error)) return false;
            }
            out.push_back(']');
            return true;
          },
          [&](const Tensor& a) {
            // Tested before anything of this tensor is written, so on failure `out` ends with what
            // the enclosing containers had already appended.
            if (!element_count(a.shape())) {
              error = "the shape does not fit in type limits";
              return false;
            }
            // A tensor of shape [2] holding 5 and 6 becomes {"v":1,"dim":[2],"data":[5,6]}; with
            // shape [0] the loop below runs no step and data is [].
            out.append("{\"v\":1,\"dim\":[");
            for (std::size_t k = 0; k < a.ndim(); ++k) {
              if (k > 0) out.push_back(',');
              out.append(std::to_string(a.shape()[k]));
            }
            out.append("],\"data\":[");
            bool first = true;
            for (IndexCursor c(a.shape()); !c.done(); c.advance()) {
              if (!first) out.push_back(',');
              first = false;
              if (!json_into(out, a.call_element(c.index()), error)) return false;
            }
            out.append("]}");
            return true;
          },
          [&](const Jagged& a) {
            const NestedVec<SubscriptValue> data = nested_vec_from_delayed(a);
            out.append("{\"data\":");
            bool ok = true;
            // The callback returns nothing, so it cannot end NestedVec's walk. Once a leaf fails,
            // `ok` stays false and later leaves are skipped, which keeps the first message in
            // `error`.
            data.write_json(out, [&](std::string& o, const SubscriptValue& x) {
              if (ok) ok = json_into(o, x, error);
            });
            if (!ok) return false;
            out.append(",\"dim\":");
            out.append(std::to_string(a.dim()));
            out.push_back('}');
            return true;
          },
      },
      v.v);
}

void write_tensor_debug(ast::DebugOut& o, const Tensor& a) {
  o.record("DelayedArray")
      .field_with("shape",
                  [&](ast::DebugOut& x) {
                    auto l = x.list();
                    for (std::uint64_t d : a.shape()) l.entry_with([&](ast::DebugOut& y) { y.unsigned_integer(d); });
                    l.finish();
                  })
      .field_with("data",
                  [&](ast::DebugOut& x) {
                    auto l = x.list();
                    // Unlike the JSON form, a shape whose element count does not fit is no failure
                    // here: data prints as an empty list and the record is still finished.
                    if (element_count(a.shape())) {
                      // Testing x.ok() ends the loop after a failed write, so no further elements
                      // are evaluated for output that cannot be written.
                      for (IndexCursor c(a.shape()); !c.done() && x.ok(); c.advance()) l.entry(a.call_element(c.index()));
                    }
                    l.finish();
                  })
      .finish();
}

}  // namespace

SubscriptValue::SubscriptValue(Variant value) : v(std::move(value)) {}
// The comma operator runs the stack check before the variant is copied. In the constructor body it
// would come too late, after the copy had already recursed through the nested tuples.
SubscriptValue::SubscriptValue(const SubscriptValue& other) : v((check_value_nesting_stack(), other.v)) {}
SubscriptValue::SubscriptValue(SubscriptValue&&) noexcept = default;
SubscriptValue& SubscriptValue::operator=(const SubscriptValue& other) {
  if (this != &other) {
    // The copy is complete before this value changes, so a copy that throws leaves it as it was.
    // It also allows assigning a value from one of its own tuple items: the old contents, which
    // hold `other`, die with `copy` after the swap.
    SubscriptValue copy(other);
    v.swap(copy.v);
  }
  return *this;
}
SubscriptValue& SubscriptValue::operator=(SubscriptValue&&) noexcept = default;

SubscriptValue::~SubscriptValue() {
  auto* t = std::get_if<Tuple>(&v);
  if (t == nullptr || t->items.empty()) return;
  try {
    // Nested tuples are flattened into one work list. For ((1, 2), 3) the list starts as (1, 2)
    // and 3; 3 is popped and freed, then (1, 2) is popped and its items 1 and 2 join the list.
    std::vector<SubscriptValue> pending = std::move(t->items);
    t->items.clear();
    while (!pending.empty()) {
      SubscriptValue x = std::move(pending.back());
      pending.pop_back();
      if (auto* c = std::get_if<Tuple>(&x.v)) {
        for (SubscriptValue& y : c->items) pending.push_back(std::move(y));
        // With its items moved out and the list cleared, x's own destructor returns at the early
        // test above, so the depth of calls does not grow with the nesting.
        c->items.clear();
      }
    }
  } catch (...) {
  }
}

// The factories pick the alternative by index, from 0 here to 5 for jagged arrays. kind() casts
// that same index to Kind, so Variant, Kind and these numbers must be reordered together.
SubscriptValue SubscriptValue::constant(ast::Number n) { return SubscriptValue(Variant(std::in_place_index<0>, n)); }
SubscriptValue SubscriptValue::string(std::string s) {
  return SubscriptValue(Variant(std::in_place_index<1>, std::move(s)));
}
SubscriptValue SubscriptValue::boolean(bool b) { return SubscriptValue(Variant(std::in_place_index<2>, b)); }
SubscriptValue SubscriptValue::tuple(std::vector<SubscriptValue> items) {
  return SubscriptValue(Variant(std::in_place_index<3>, Tuple{std::move(items)}));
}
SubscriptValue SubscriptValue::tensor(DelayedArray<SubscriptValue> a) {
  return SubscriptValue(Variant(std::in_place_index<4>, std::move(a)));
}
SubscriptValue SubscriptValue::jagged(DelayedJaggedArray<SubscriptValue> a) {
  return SubscriptValue(Variant(std::in_place_index<5>, std::move(a)));
}

bool operator==(const SubscriptValue& a, const SubscriptValue& b) {
  // Values of different kinds are unequal, so the boolean true never equals the number 1. This
  // test also guarantees that every std::get on b.v below finds the alternative that a.v holds.
  if (a.v.index() != b.v.index()) return false;
  check_value_nesting_stack();
  return std::visit(Overloaded{
                        [&](const ast::Number& x) { return numbers_equal(x, std::get<ast::Number>(b.v)); },
                        [&](const std::string& x) { return x == std::get<std::string>(b.v); },
                        [&](bool x) { return x == std::get<bool>(b.v); },
                        [&](const SubscriptValue::Tuple& x) {
                          // The vector comparison checks the lengths and then calls this operator
                          // for the items, which is how nested tuples recurse.
                          return x.items == std::get<SubscriptValue::Tuple>(b.v).items;
                        },
                        [&](const Tensor& x) { return tensors_equal(x, std::get<Tensor>(b.v)); },
                        [&](const Jagged& x) {
                          return jagged_arrays_equal(x, std::get<Jagged>(b.v),
                                                     [](const SubscriptValue& p, const SubscriptValue& q) {
                                                       return p == q;
                                                     });
                        },
                    },
                    a.v);
}

void hash_subscript_value(HashStream& s, const SubscriptValue& v) {
  check_value_nesting_stack();
  // The index separates kinds whose contents could feed the same data, such as an empty tuple and
  // a tensor without axes, which both continue with a zero word.
  s.word(v.v.index());
  std::visit(Overloaded{
                 [&](const ast::Number& x) { hash_number(s, x); },
                 [&](const std::string& x) { s.str(x); },
                 [&](bool x) { s.byte(x ? 1 : 0); },
                 [&](const SubscriptValue::Tuple& x) {
                   // The length marks where a nested tuple ends: ((1), 2) feeds lengths 2 and 1,
                   // ((1, 2)) feeds 1 and 2, though both hold the same numbers in the same order.
                   s.word(x.items.size());
                   for (const SubscriptValue& item : x.items) hash_subscript_value(s, item);
                 },
                 [&](const Tensor& x) {
                   // The axes go in before the elements, so shapes [2, 3] and [3, 2] feed
                   // different streams even when their six elements agree.
                   s.word(x.ndim());
                   for (std::uint64_t d : x.shape()) s.word(d);
                   for (IndexCursor c(x.shape()); !c.done(); c.advance()) hash_subscript_value(s, x.call_element(c.index()));
                 },
                 [&](const Jagged& x) {
                   hash_delayed_jagged(x, s, [](HashStream& t, const SubscriptValue& e) { hash_subscript_value(t, e); });
                 },
             },
             v.v);
}

void hash_subscript_value(Hasher& h, const SubscriptValue& v) {
  HasherStream s(h);
  hash_subscript_value(s, v);
}

std::size_t SubscriptValueHash::operator()(const SubscriptValue& v) const {
  Hasher h;
  hash_subscript_value(h, v);
  return static_cast<std::size_t>(h.finish());
}

Result<Unit, std::string> write_json(std::string& out, const SubscriptValue& v) {
  std::string error;
  if (!json_into(out, v, error)) return err(std::move(error));
  return Unit{};
}

void write_debug(ast::DebugOut& o, const SubscriptValue& v) {
  // Lives until the visit ends, so it also covers the nested values printed from inside it.
  ast::DebugOut::DepthGuard guard(o);
  std::visit(Overloaded{
                 [&](const ast::Number& x) {
                   o.tuple("Constant").field_with([&](ast::DebugOut& y) { write_number_debug(y, x); }).finish();
                 },
                 [&](const std::string& x) { o.tuple("String").field(x).finish(); },
                 [&](bool x) { o.tuple("Bool").field(x).finish(); },
                 [&](const SubscriptValue::Tuple& x) { o.tuple("Tuple").field(x.items).finish(); },
                 [&](const Tensor& x) {
                   o.tuple("Tensor").field_with([&](ast::DebugOut& y) { write_tensor_debug(y, x); }).finish();
                 },
                 [&](const Jagged& x) {
                   o.tuple("JaggedArray")
                       .field_with([&](ast::DebugOut& y) {
                         write_jagged_debug(y, x, [](ast::DebugOut& z, const SubscriptValue& e) { z.value(e); });
                       })
                       .finish();
                 },
             },
             v.v);
}

}  // namespace corvane::model
