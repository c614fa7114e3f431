// Equality, hashing, JSON and debug form of ElementValue.
#include "corvane_model/element_value.h"

#include "corvane_model/value_json.h"
#include "support/internal_error.h"
#include "support/overloaded.h"
#include "support/stack_guard.h"

namespace corvane::model {

// The 256 KiB margin has to cover whatever one level does between its own check and the check of
// the next level, variant visitor and container frames included.
void check_value_nesting_stack() {
  if (stack_nearly_exhausted(256 * 1024)) throw InternalError("a value nested too deeply for the remaining stack");
}

// The comma expression runs the check before `other.v` is copied. Copying a tuple copies its items
// through this same constructor, so each level is checked on the way down; a check in the
// constructor body would run only after the whole nested copy.
ElementValue::ElementValue(const ElementValue& other) : v((check_value_nesting_stack(), other.v)) {}

ElementValue& ElementValue::operator=(const ElementValue& other) {
  if (this != &other) {
    // The copy is finished before `v` changes, so an exception leaves the target as it was. It
    // also allows `other` to be an item inside this value's own tuple, since the old payload dies
    // only with `copy`.
    ElementValue copy(other);
    v.swap(copy.v);
  }
  return *this;
}

// Moves nested items into one heap worklist, so each popped value dies without children. For
// Tuple([Tuple([1]), 2]) the list starts with both items; 2 is popped, then the inner tuple, whose
// 1 joins the list and is popped last.
ElementValue::~ElementValue() {
  auto* t = std::get_if<Tuple>(&v);
  if (t == nullptr || t->items.empty()) return;
  // Growing the worklist can throw, and an exception leaving a destructor would end the program.
  // Items still held at that point are destroyed by their own destructors.
  try {
    std::vector<ElementValue> pending = std::move(t->items);
    t->items.clear();
    while (!pending.empty()) {
      ElementValue x = std::move(pending.back());
      pending.pop_back();
      if (auto* c = std::get_if<Tuple>(&x.v)) {
        for (ElementValue& y : c->items) pending.push_back(std::move(y));
        // With its items gone, `x` takes the early return in its own destructor instead of
        // starting another worklist.
        c->items.clear();
      }
    }
  } catch (...) {
  }
}

bool operator==(const ElementValue& a, const ElementValue& b) {
  // Equal indices make every `std::get` below valid. Scalar 3 and integer label 3 differ here
  // already.
  if (a.v.index() != b.v.index()) return false;
  check_value_nesting_stack();
  return std::visit(Overloaded{
                        [&](const ast::Number& x) { return numbers_equal(x, std::get<ast::Number>(b.v)); },
                        [&](const PrimValue& x) { return x == std::get<PrimValue>(b.v); },
                        [&](const ElementValue::Tuple& x) { return x.items == std::get<ElementValue::Tuple>(b.v).items; },
                    },
                    a.v);
}

void hash_element_value(HashStream& s, const ElementValue& e) {
  check_value_nesting_stack();
  s.word(e.v.index());
  std::visit(Overloaded{
                 [&](const ast::Number& x) { hash_number(s, x); },
                 [&](const PrimValue& x) {
                   // The kind word keeps integer and string labels apart: integer label 7 feeds
                   // the words 1, 0, 7.
                   if (const auto* i = std::get_if<std::int64_t>(&x.v)) {
                     s.word(0);
                     s.word(static_cast<std::uint64_t>(*i));
                   } else {
                     s.word(1);
                     s.str(std::get<std::string>(x.v));
                   }
                 },
                 [&](const ElementValue::Tuple& x) {
                   s.word(x.items.size());
                   for (const ElementValue& item : x.items) hash_element_value(s, item);
                 },
             },
             e.v);
}

// Appends to `out` as it walks, so when a nested level throws, the text written so far stays
// there.
void write_json(std::string& out, const ElementValue& e) {
  check_value_nesting_stack();
  std::visit(Overloaded{
                 [&](const ast::Number& x) { write_json_number(out, x); },
                 [&](const PrimValue& x) {
                   if (const auto* i = std::get_if<std::int64_t>(&x.v)) {
                     write_json_number(out, ast::Number(*i));
                   } else {
                     write_json_string(out, std::get<std::string>(x.v));
                   }
                 },
                 [&](const ElementValue::Tuple& x) {
                   out.push_back('[');
                   for (std::size_t i = 0; i < x.items.size(); ++i) {
                     if (i > 0) out.push_back(',');
                     write_json(out, x.items[i]);
                   }
                   out.push_back(']');
                 },
             },
             e.v);
}

void write_number_debug(ast::DebugOut& o, const ast::Number& n) {
  if (const auto* i = std::get_if<std::int64_t>(&n.value())) {
    o.tuple("Integer").field_with([&](ast::DebugOut& x) { x.integer(*i); }).finish();
  } else {
    o.tuple("Float").field_with([&](ast::DebugOut& x) { x.floating(std::get<double>(n.value())); }).finish();
  }
}

void write_debug(ast::DebugOut& o, const ElementValue& e) {
  ast::DebugOut::DepthGuard guard(o);
  std::visit(Overloaded{
                 [&](const ast::Number& x) {
                   o.tuple("Scalar").field_with([&](ast::DebugOut& y) { write_number_debug(y, x); }).finish();
                 },
                 [&](const PrimValue& x) { o.tuple("CategoryLabel").field(x).finish(); },
                 [&](const ElementValue::Tuple& x) { o.tuple("Tuple").field(x.items).finish(); },
             },
             e.v);
}

}  // namespace corvane::model
