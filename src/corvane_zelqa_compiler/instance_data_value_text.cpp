// Text form of instance-data values.
#include "corvane_zelqa_compiler/instance_data_value_text.h"

#include <optional>

#include "corvane_ast/print_quote.h"
#include "corvane_model/array_shape.h"
#include "corvane_model/jagged_debug.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::compiler {

namespace {

// Arrays of this many elements or more are shortened: an outer axis longer
// than kOuterAxisLimit or one of the last two axes longer than
// kInnerAxisLimit shows kEdgeItems items from each end around "...".
constexpr std::uint64_t kManyElements = 500;
constexpr std::uint64_t kOuterAxisLimit = 6;
constexpr std::uint64_t kInnerAxisLimit = 11;
constexpr std::uint64_t kEdgeItems = 3;
// Stack space, 256 KiB, that must still be free before another level of printing starts.
constexpr std::size_t kPrintStackReserve = 256 * 1024;

// Runs on entry to both recursive printers, so deep nesting ends in an InternalError instead of a
// stack overflow.
void check_stack(const char* what) {
  if (stack_nearly_exhausted(kPrintStackReserve))
    throw InternalError(std::string("an instance-data value nested too deeply for the remaining stack while ") + what);
}

// Declared ahead because an array's elements are themselves values, which may again be arrays or
// tuples.
bool write_value(ast::TextSink& out, const model::SubscriptValue& v);

bool write_number(ast::TextSink& out, const ast::Number& n) {
  if (const auto* i = std::get_if<std::int64_t>(&n.value())) return out.write(std::to_string(*i));
  return out.write(ast::format_float_positional(std::get<double>(n.value())));
}

// Prints one axis and recurses into the next. All levels share the index buffer, each setting only
// its own slot, so it is complete once the last axis is reached. A false return means the sink
// refused a write, and it stops every enclosing level at once.
bool write_axis(ast::TextSink& out, const model::DelayedArray<model::SubscriptValue>& a, bool elide,
                model::ArrayIndex& index, std::size_t axis) {
  check_stack("printing an array");
  const auto& dims = a.shape();
  const std::uint64_t len = dims[axis];
  // With shape [7, 10, 10], 700 elements, the first axis is over its limit of 6 and is shortened,
  // while the two inner axes of 10 stay within 11 and print whole.
  const std::uint64_t limit = axis + 2 >= dims.size() ? kInnerAxisLimit : kOuterAxisLimit;
  const bool shorten = elide && len > limit;
  if (!out.write("[")) return false;
  for (std::uint64_t i = 0; i < len; ++i) {
    if (shorten && i == kEdgeItems) {
      if (!out.write("..., ")) return false;
      // A shortened axis has at least 7 items, so this jump from 3 lands on 4 or later: it moves
      // forward and no item is printed twice.
      i = len - kEdgeItems;
    }
    if (i > 0 && !(shorten && i == len - kEdgeItems) && !out.write(", ")) return false;
    index[axis] = i;
    const bool ok = axis + 1 == dims.size()
                        ? write_value(out, a.call_element(model::IndexView(index.data(), index.size())))
                        : write_axis(out, a, elide, index, axis + 1);
    if (!ok) return false;
  }
  return out.write("]");
}

bool write_array(ast::TextSink& out, const model::DelayedArray<model::SubscriptValue>& a) {
  const auto& dims = a.shape();
  if (!out.write("DelayedArray(shape=[") || !out.write(model::dims_text(dims)) || !out.write("], ")) return false;
  // A shape without axes has a single element, read with an empty index; write_axis would look up
  // an axis that is not there.
  if (dims.empty()) {
    if (!write_value(out, a.call_element({}))) return false;
  } else {
    const std::optional<std::uint64_t> count = model::element_count(dims);
    // Decided once for the whole array, and a missing count is treated as large. A vector of 499
    // prints in full; one of 500 is shortened.
    const bool elide = !count || *count >= kManyElements;
    model::ArrayIndex index(dims.size(), 0);
    if (!write_axis(out, a, elide, index, 0)) return false;
  }
  return out.write(")");
}

bool write_jagged(ast::TextSink& out, const model::DelayedJaggedArray<model::SubscriptValue>& a) {
  const model::NestedVec<model::SubscriptValue> data = model::nested_vec_from_delayed(a);
  ast::DebugOut o(out);
  model::write_nested_vec_debug(o, data, [](ast::DebugOut& x, const model::SubscriptValue& leaf) {
    // write_value needs a TextSink but the callback is handed a DebugOut, so each leaf is rendered
    // to a string first.
    std::string text;
    ast::StringSink sink(text);
    write_value(sink, leaf);
    x.text(text);
  });
  return o.ok();
}

bool write_value(ast::TextSink& out, const model::SubscriptValue& v) {
  check_stack("printing it");
  using K = model::SubscriptValue::Kind;
  switch (v.kind()) {
    case K::Constant:
      return write_number(out, std::get<ast::Number>(v.v));
    case K::String:
      return out.write(ast::quoted(std::get<std::string>(v.v)));
    case K::Bool:
      return out.write(std::get<bool>(v.v) ? "true" : "false");
    case K::Tuple: {
      const auto& items = std::get<model::SubscriptValue::Tuple>(v.v).items;
      // Items are joined without brackets, so a tuple of 1 and the tuple (2, 3) reads 1, 2, 3, and
      // an empty tuple writes nothing.
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && !out.write(", ")) return false;
        if (!write_value(out, items[i])) return false;
      }
      return true;
    }
    case K::Tensor:
      return write_array(out, std::get<model::DelayedArray<model::SubscriptValue>>(v.v));
    case K::JaggedArray:
      return write_jagged(out, std::get<model::DelayedJaggedArray<model::SubscriptValue>>(v.v));
  }
  // Reached only when the kind matches none of the cases above.
  throw InternalError("an instance-data value of no known kind");
}

}  // namespace

bool write_instance_data_value(ast::TextSink& out, const model::SubscriptValue& v) { return write_value(out, v); }

std::string instance_data_value_text(const model::SubscriptValue& v) {
  std::string text;
  ast::StringSink sink(text);
  write_value(sink, v);
  return text;
}

}  // namespace corvane::compiler
