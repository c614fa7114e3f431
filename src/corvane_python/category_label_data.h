// The labels of category labels, read from the user's instance data: each
// category label's value is a sequence of texts and integers, which
// becomes its definition, an ordered set of labels.
#pragma once

#include "corvane_model/category_label.h"
#include "corvane_model/namespace.h"
#include "corvane_python/instance_data_entries.h"
#include "corvane_python/py_ref.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_zelqa_compiler/compiler_error.h"
#include "corvane_zelqa_compiler/placeholder_value_spec.h"
#include "support/result.h"
#include "support/symbol.h"

namespace corvane::python {

// The definition of the category label `name` from its Python value: the
// items of a sequence (never of a str: a text is not split into
// characters), each a str or a signed 64-bit integer (bools are 0 and 1),
// in first-seen order without repeats. A value that is no sequence fails
// from "Python object of type ..." to "vector", an item of another kind
// to "category label value"; nothing is kept then.
Result<model::CategoryLabelDef, typing::ConversionError> py_to_category_label_def(Symbol name, PyRef value);

// For every category label of the namespace, in declaration order: takes
// its entry out of the instance data and reads its definition into the
// table. A label without an entry fails with MissingCategoryLabel, a
// refused value with the ConversionError variant; the first failure ends
// the step and entries not reached stay in the instance data.
Result<compiler::CategoryLabelTable, compiler::CompilerError> take_category_label_data(const model::Namespace& names,
                                                                                       InstanceDataMap& data);

}  // namespace corvane::python
