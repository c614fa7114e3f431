// NamedValueCell: the value of one named expression, computed on its first
// use and kept (a failure is kept as an Error value too), shared by every
// copy of the compiler that shares the cell table.
#pragma once

#include <memory>

#include <tsl/ordered_map.h>

#include "corvane_zelqa_compiler/values/eval_value.h"
#include "support/computed_once.h"
#include "support/symbol.h"

namespace corvane::compiler {

class Compiler;

// The computation evaluates the definition against the compiler it is
// given at each force (the cell holds no handle on it); a failure comes
// back as an Error value. Construction rejects cyclic definitions, so no
// cell is forced from within its own computation.
using NamedValueCell = ComputedOnce<EvalValue, const Compiler&>;

// One cell per named expression, in the order construction installed them.
using NamedValues = tsl::ordered_map<Symbol, std::shared_ptr<NamedValueCell>>;

}  // namespace corvane::compiler
