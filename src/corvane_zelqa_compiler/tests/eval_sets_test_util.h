// Helpers of the set-enumeration tests: sets of integers and strings, and
// a compact text of enumerated elements for tables of expected results.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"
#include "support/internal_error.h"

namespace corvane::compiler::testing_sets {

using namespace testing_values;

// A compact form for the tables: integers in decimal, strings bare, tuples
// in parentheses, an Error as "Error: " and its message; anything else in the
// printer's form.
inline std::string brief(const EvalValue& v) {
  if (const auto* n = v.get_if<ValueKind::Constant>()) {
    if (n->is_integer()) return std::to_string(std::get<std::int64_t>(n->value()));
  }
  if (const auto* s = v.get_if<ValueKind::String>()) return *s;
  if (const auto* e = v.get_if<ValueKind::Error>()) return "Error: " + error_of(*e).error.message();
  if (const auto* t = v.get_if<ValueKind::Tuple>()) {
    std::string out = "(";
    for (std::size_t i = 0; i < t->items().size(); ++i) out += (i ? ", " : "") + brief(t->items()[i]);
    return out + ")";
  }
  return text(v);
}

inline std::vector<std::string> texts_of(SetIterator& it) {
  std::vector<std::string> out;
  for (auto x = it.next(); x; x = it.next()) out.push_back(brief(*x));
  EXPECT_FALSE(it.next().has_value()) << "the end stays reported";
  return out;
}

inline std::vector<std::string> elements(SetValue s) {
  auto it = iter(std::move(s));
  if (!it.ok()) {
    ADD_FAILURE() << "iter failed: " << error_message_form(it.error());
    return {};
  }
  return texts_of(it.value());
}

inline SetIterator iter_ok(SetValue s) {
  auto it = iter(std::move(s));
  if (!it.ok()) throw InternalError("iter failed: " + error_message_form(it.error()));
  return std::move(it).value();
}

inline SetValue ints(std::vector<std::int64_t> xs) {
  std::vector<EvalValue> v;
  for (std::int64_t x : xs) v.push_back(I(x));
  return set::from_tensor(TensorValue::from_vec(std::move(v)));
}

inline TensorValue iota_tensor(model::ArrayDims dims) { return iota(std::move(dims)).as<ValueKind::Tensor>(); }

inline SetValue tensor_set(std::vector<EvalValue> v) { return set::from_tensor(TensorValue::from_vec(std::move(v))); }

inline JaggedValue jagged_rows(std::vector<std::vector<std::int64_t>> rows) {
  std::vector<JaggedValue> parts;
  for (const auto& r : rows) {
    std::vector<EvalValue> v;
    for (std::int64_t x : r) v.push_back(I(x));
    parts.push_back(v.empty() ? JaggedValue::empty() : JaggedValue::from_values(std::move(v)));
  }
  return std::move(JaggedValue::from_sub_arrays(std::move(parts))).value();
}

}  // namespace corvane::compiler::testing_sets
