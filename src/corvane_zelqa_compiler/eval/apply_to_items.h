// A lambda applied to a tuple that is not made: the items a product's
// enumeration holds, read where they lie.
#pragma once

#include <optional>
#include <span>

#include "corvane_zelqa_compiler/operations/family_row_kernel.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

// The value of `function` applied to the tuple of `items`, when the
// compiler's own closure runs its body's steps over them (`lambda i, j`,
// each variable bound to its item, as over the tuple) and the value is a
// settled one; nothing otherwise, and under the reference evaluation: the
// caller then makes the tuple and applies the function to it, which gives
// every failure with its frames.
std::optional<EvalValue> apply_to_items(const Lambda& function, std::span<const EvalValue> items);

// The steps apply_to_items runs, as a constraint family's row
// (family_row_kernel.h), when it would run them and they compare two small
// sides; absent otherwise. It reads the lambda value's resolved arrays in
// place: the lambda value must outlive it.
std::optional<FamilyRowKernel> family_row_kernel(const Lambda& function);

}  // namespace corvane::compiler
