// The constraint ids of a compiler-phase constraint-instance set, found in
// the compiler's constraint namespace. Subscripts and family domains are
// evaluated when resolution is called; the members of a family are
// evaluated as the sequence is read, and a failure inside one member is an
// item of the sequence, which goes on with the next member.
#pragma once

#include <memory>
#include <optional>

#include "corvane_constraint_detection/mapping/constraint_instance_set.h"
#include "corvane_zelqa_compiler/domains/constraint_id.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "support/result.h"

namespace corvane::compiler {
class Compiler;
}

namespace corvane::detection {

using ConstraintIdItem = Result<compiler::ConstraintId, compiler::CompileError>;

// A lazy sequence of ids and error items; it refers to the compiler, which
// must outlive it.
class ConstraintIdSequence {
 public:
  virtual ~ConstraintIdSequence() = default;
  // The next item; nothing at the end.
  virtual std::optional<ConstraintIdItem> next() = 0;
};

// An instance that is not registered (no such name, or no such subscript
// under it) is ConstraintNamespaceError UnknownName with the name, empty
// call stack. A union resolves its left part, then its right part.
Result<std::unique_ptr<ConstraintIdSequence>, compiler::CompileError> resolve_constraint_instances(
    const compiler::Compiler& compiler, ConstraintInstanceSet set);

}  // namespace corvane::detection
