// Text form of instance-data values.
#include "corvane_zelqa_compiler/errors/instance_data_value_text.h"

#include "corvane_model/array_shape.h"
#include "corvane_model/jagged_debug.h"
#include "corvane_zelqa_compiler/values/delayed_array_text.h"
#include "support/internal_error.h"
#include "support/print_quote.h"
#include "support/stack_guard.h"

namespace corvane::compiler {

namespace {

// Writes a subscript value as message text by walking it recursively: write_value picks a writer
// by kind, and tuple items, tensor elements and jagged leaves come back to it. This check runs on
// entry to each write_value call, so that deep nesting ends in an InternalError before the stack
// runs out. Failed writes are reported as false.
void check_stack(const char* what) {
  if (stack_nearly_exhausted(kRecursionStackReserve))
    throw InternalError(std::string("an instance-data value nested too deeply for the remaining stack while ") + what);
}

// Declared early because the array writers below call it and it calls them.
bool write_value(ast::TextSink& out, const model::SubscriptValue& v);

bool write_number(ast::TextSink& out, const ast::Number& n) {
  // Integers take their own path, so an int64 is not rounded through a double.
  if (const auto* i = std::get_if<std::int64_t>(&n.value())) return out.write(std::to_string(*i));
  return out.write(format_float_positional(std::get<double>(n.value())));
}

bool write_array(ast::TextSink& out, const model::DelayedArray<model::SubscriptValue>& a) {
  return write_delayed_array(out, a, true, [&](const model::SubscriptValue& element) { return write_value(out, element); });
}

bool write_jagged(ast::TextSink& out, const model::DelayedJaggedArray<model::SubscriptValue>& a) {
  const model::NestedVec<model::SubscriptValue> data = model::nested_vec_from_delayed(a);
  ast::DebugOut o(out);
  model::write_nested_vec_debug(o, data, [](ast::DebugOut& x, const model::SubscriptValue& leaf) {
    // The leaf callback gets a DebugOut, not a TextSink, so the leaf is rendered to a string first
    // and passed on as text. The outcome of writing to the real sink is read from o.ok() at the
    // end.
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
      return out.write(quoted(std::get<std::string>(v.v)));
    case K::Bool:
      return out.write(std::get<bool>(v.v) ? "true" : "false");
    case K::Tuple: {
      const auto& items = std::get<model::SubscriptValue::Tuple>(v.v).items;
      // Nested tuples are flattened in the text: ((1, 2), 3) gives "1, 2, 3", and an empty tuple
      // writes nothing.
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
