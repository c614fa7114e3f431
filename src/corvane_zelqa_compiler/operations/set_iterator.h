// SetIterator: the cloneable, lazy enumeration of a SetValue, one element at
// a time, with skipping and size estimates. A failure while an element is
// produced becomes an Error element in its place; only the collecting kinds
// (intersection, differences, unique) can fail when the iterator is made.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "corvane_zelqa_compiler/values/set_value.h"

namespace corvane::compiler {

// A lower bound and an optional upper bound on the elements left. Advisory:
// it only sizes buffers.
struct SetSizeHint {
  std::uint64_t lower = 0;
  std::optional<std::uint64_t> upper;
};

class SetIterState;

class SetIterator {
 public:
  explicit SetIterator(std::unique_ptr<SetIterState> state);
  SetIterator(SetIterator&&) noexcept;
  SetIterator& operator=(SetIterator&&) noexcept;
  SetIterator(const SetIterator&) = delete;
  SetIterator& operator=(const SetIterator&) = delete;
  // Releases nested iterators with an explicit stack, never recursing.
  ~SetIterator();

  // The next element; once the end is reported it stays reported.
  std::optional<EvalValue> next();
  // next() written into `slot`, which is left as it was at the end; false
  // there. A product steps its components' items in place this way.
  bool next_into(EvalValue& slot);
  // Whether the elements are the tuples of a product, whose items
  // next_items gives without making the tuple.
  bool yields_items() const;
  // The items of the tuple next() would give, valid until the iterator
  // moves again; null at the end. Only when yields_items().
  const std::vector<EvalValue>* next_items();
  SetSizeHint size_hint() const;
  // Passes over up to n elements exactly as next would; returns how many of
  // the n were left when the elements ran out (0 when all were skipped).
  std::uint64_t advance_by(std::uint64_t n);
  // advance_by(n), then next(); nothing when the skip fell short.
  std::optional<EvalValue> nth(std::uint64_t n);
  // An independent iterator at the same position.
  SetIterator clone() const;

  // The state, for the release walk of enclosing iterators.
  std::unique_ptr<SetIterState> take_state() { return std::move(state_); }

 private:
  std::unique_ptr<SetIterState> state_;
};

// The state of one kind of iterator.
class SetIterState {
 public:
  virtual ~SetIterState() = default;
  virtual std::optional<EvalValue> next() = 0;
  // As next(), into `slot`; a kind whose elements are made cheaply
  // overrides it to skip the optional between.
  virtual bool next_into(EvalValue& slot);
  virtual bool yields_items() const { return false; }
  // Only for a state that yields items; any other is an internal error.
  virtual const std::vector<EvalValue>* next_items();
  virtual SetSizeHint size_hint() const { return {}; }
  virtual std::uint64_t advance_by(std::uint64_t n);
  virtual std::unique_ptr<SetIterState> clone() const = 0;
  // Moves the states of nested iterators out, so that release can walk
  // them with an explicit stack.
  virtual void take_nested(std::vector<std::unique_ptr<SetIterState>>& out) { (void)out; }
};

// The iterator of a set value. Fails only with the failure carried by the
// first Error element that a collecting kind meets.
EvalResult<SetIterator> iter(SetValue s);

// Every element of the set, in order; stops at the first Error element and
// fails with the failure it carries.
EvalResult<std::vector<EvalValue>> collect_set(SetValue s);

}  // namespace corvane::compiler
