// The text form of an instance-data value (model::SubscriptValue), as error
// messages show the subscripts of constraint instances: numbers as plain
// decimals (2.0 as 2), strings quoted with escapes, tuples as their items
// joined by ", " without brackets, tensors as "DelayedArray(shape=[..], [..])"
// (shortened from 500 elements on), jagged arrays as nested lists.
#pragma once

#include <string>

#include "corvane_ast/print_sink.h"
#include "corvane_model/subscript_value.h"

namespace corvane::compiler {

// False when a write failed. Nested tuples and arrays deeper than the
// stack allows stop with an InternalError.
bool write_instance_data_value(ast::TextSink& out, const model::SubscriptValue& v);
std::string instance_data_value_text(const model::SubscriptValue& v);

}  // namespace corvane::compiler
