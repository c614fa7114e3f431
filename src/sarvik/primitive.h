// Primitive and PrimitiveEntry: a registered primitive as the front end
// sees it: its name and the type constraint of a call. The sorts add the
// implementations.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sarvik/core-relations/ids.h"
#include "sarvik/sarvik-ast/span.h"

namespace sarvik {

class TypeConstraint;

class Primitive {
 public:
  virtual ~Primitive() = default;
  // Also the display text of a call of the primitive.
  virtual std::string name() const = 0;
  // What the primitive demands of the sorts of a call at `span`, built
  // from the sorts it captured when it was registered.
  virtual std::unique_ptr<TypeConstraint> get_type_constraints(const Span& span) const = 0;
};

// Checks a primitive's results when proofs are on; its operations come
// with the proofs.
class PrimitiveValidator {
 public:
  virtual ~PrimitiveValidator() = default;
};

struct PrimitiveEntry {
  std::shared_ptr<const Primitive> primitive;
  std::optional<std::shared_ptr<const PrimitiveValidator>> validator;
  ExternalFunctionId id;
};

}  // namespace sarvik
