// The members of the constraint a detected hint rests on: for a single
// constraint its one instance, for an instantiated source the member its
// subscript terms name, for a family every member, in the order of its
// domain. Each member comes with its constraint id, the typing context of
// the compiler's namespace (extended by the family's bound variables) and
// the values this member binds to them; the context and the bound
// variables are the same for every member of one source.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_constraint_detection/vocabulary/detected_hints.h"
#include "corvane_sarvik/cvexpr_to_expression.h"
#include "corvane_typing/typing_context.h"
#include "corvane_zelqa_compiler/domains/constraint_id.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/values/pattern_binding.h"
#include "support/result.h"
#include "support/symbol.h"

namespace corvane::compiler {
class Compiler;
class ConstraintFamily;
}

namespace corvane::detection {

struct SourceInstance {
  compiler::ConstraintId constraint_id;
  // One context for every member of a source, made once: typing a tree in
  // it restores it after a success, and a failure ends the mapping.
  std::shared_ptr<typing::TypingContext> context;
  // In binding order; empty unless the source is a family. They belong
  // to the sequence that made the member, which outlives it.
  std::span<const Symbol> bound_vars;
  // The values the member binds, one per pattern slot; the trees take them
  // as stored-value terms (bound_value_terms), which a member read
  // directly never needs.
  compiler::PatternBindings bound_values;
};

using SourceInstanceItem = Result<SourceInstance, compiler::CompileError>;

// A lazy sequence; it refers to the compiler, which must outlive it. A
// member the constraint namespace does not hold is an error item
// (ConstraintOutOfDomain, E-CE0400), and so is an element of a family that
// has no subscript or does not bind to the family's pattern.
class SourceInstances {
 public:
  virtual ~SourceInstances() = default;
  virtual std::optional<SourceInstanceItem> next() = 0;
};
using SourceInstancesPtr = std::unique_ptr<SourceInstances>;

// The three kinds of source; failures to start are returned. An
// expression that does not convert back is the constraint-detection
// error; a typing failure keeps its frames; an evaluation failure its
// EvalExpr frame. A family's domain must type as a set (TypeMismatch).
Result<SourceInstancesPtr, compiler::CompileError> single_source_instances(const compiler::Compiler& compiler,
                                                                           std::string name);
Result<SourceInstancesPtr, compiler::CompileError> instantiated_source_instances(
    const compiler::Compiler& compiler, std::string name, std::span<const sarvik_conversion::AnalysisExpr> subscripts);
Result<SourceInstancesPtr, compiler::CompileError> family_source_instances(
    const compiler::Compiler& compiler, std::string name, const sarvik_conversion::AnalysisExpr& domain,
    const sarvik_conversion::AnalysisExpr& elements);

// The members of the source, by its domain.
Result<SourceInstancesPtr, compiler::CompileError> source_instances(const compiler::Compiler& compiler,
                                                                    const ConstraintSource& source);

// A single source's id as the namespace answers it (nothing when the name
// was never registered without subscripts). The lookup only reads the
// namespace, so the ids of a long list of hints can be looked up apart from
// their mapping, on any thread.
struct SingleSourceId {
  std::optional<compiler::ConstraintId> id;
};
SingleSourceId single_source_id(const compiler::Compiler& compiler, const std::string& name);
// The same from the namespace's family of that name (null for none).
SingleSourceId single_source_id(const compiler::ConstraintFamily* family);

// The members of a single source whose id was looked up beforehand: the
// same sequence as single_source_instances, its id taken from `looked_up`.
Result<SourceInstancesPtr, compiler::CompileError> single_source_instances(const compiler::Compiler& compiler,
                                                                           std::string name,
                                                                           SingleSourceId looked_up);

// The id of a single source's one member as that sequence gives it, or
// its error item (ConstraintOutOfDomain) when the name has no such member.
Result<compiler::ConstraintId, compiler::CompileError> single_member_id(const std::string& name,
                                                                        SingleSourceId looked_up);

// A conversion failure of a detected term as the compiler's error.
compiler::CompileError detected_term_error(sarvik_conversion::SarvikConversionError e);

}  // namespace corvane::detection
