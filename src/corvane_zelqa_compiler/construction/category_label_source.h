// The labels of category labels, read from the instance data the compiler
// is built with: each label's data is a list of texts and integers, which
// becomes its definition, an ordered set of labels.
#pragma once

#include "corvane_model/category_label.h"
#include "corvane_model/namespace.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/compiler/instance_data_source.h"
#include "corvane_zelqa_compiler/compiler/placeholder_value_spec.h"
#include "corvane_zelqa_compiler/errors/compiler_error.h"
#include "support/result.h"
#include "support/symbol.h"

namespace corvane::compiler {

// The definition of the category label `name`: the source read as a list,
// then each item as a label, kept in first-seen order without repeats. The
// source's own failures come back unchanged (no list: "... to vector"; an
// item of another kind: "... to category label value").
Result<model::CategoryLabelDef, typing::ConversionError> category_label_def_from_source(Symbol name, SourcePtr source);

// For every category label of the namespace, in declaration order: takes
// its entry out of the instance data and reads its definition into the
// table. A label without an entry fails with MissingCategoryLabel, a
// refused value with the ConversionError variant; the first failure ends
// the step.
Result<CategoryLabelTable, CompilerError> take_category_label_data(const model::Namespace& names,
                                                                   InstanceDataInput& data);

}  // namespace corvane::compiler
