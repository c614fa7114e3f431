// Primitive and PrimitiveEntry: a registered primitive. One object serves
// the front end (its name and the type constraint of a call), the backend
// (apply, once per matched row, through the ExternalFunction the host
// registers for it) and, in proof mode, the checker (through its optional
// validator). Primitives are immutable and run concurrently on the worker
// threads; they lock nothing of their own.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "sarvik/core-relations/action/value_comparison.h"
#include "sarvik/core-relations/ids.h"
#include "sarvik/sarvik-ast/span.h"

namespace sarvik {

class ExecutionState;
class ExternalFunction;
class TermDag;
class TypeConstraint;

class Primitive {
 public:
  virtual ~Primitive() = default;
  // Also the display text of a call of the primitive.
  virtual std::string name() const = 0;
  // What the primitive demands of the sorts of a call at `span`, built
  // from the sorts it captured when it was registered.
  virtual std::unique_ptr<TypeConstraint> get_type_constraints(const Span& span) const = 0;
  // The result for the argument Values of one row, or none when the
  // primitive has no result for them (it carries no message).
  virtual std::optional<Value> apply(ExecutionState& state, std::span<const Value> args) const = 0;
  // The backend's copy. By default it calls apply; a primitive whose
  // computation already is an ExternalFunction hands out a copy of it.
  virtual std::unique_ptr<ExternalFunction> make_external_function(std::shared_ptr<const Primitive> self) const;
  // Whether apply has no result for two equal arguments, and no effect.
  virtual bool fails_on_equal_arguments() const { return false; }
  // Whether apply's result depends on its arguments alone and it has no
  // effect, making no base value either, so that a second call on the
  // same arguments in one action may take the first one's result instead,
  // and a parallel run may call it in any order (ExternalFunction::pure).
  virtual bool is_pure() const { return false; }
  // The comparison apply computes on two arguments, if it is one (see
  // ExternalFunction::comparison); apply must give the same answers.
  virtual std::optional<ValueComparison> comparison() const { return std::nullopt; }
};

// Recomputes a primitive's result on literal terms, for proof checking:
// the term of the result, or none (variadic validators only; the
// fixed-signature ones stop with an internal error instead).
class PrimitiveValidator {
 public:
  virtual ~PrimitiveValidator() = default;
  virtual std::optional<std::size_t> validate(TermDag& termdag, std::span<const std::size_t> args) const = 0;
};

struct PrimitiveEntry {
  std::shared_ptr<const Primitive> primitive;
  std::optional<std::shared_ptr<const PrimitiveValidator>> validator;
  ExternalFunctionId id;
};

}  // namespace sarvik
