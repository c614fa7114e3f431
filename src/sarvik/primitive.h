// Primitive and PrimitiveEntry: a registered primitive as the front end
// sees it. The sorts issue adds the implementations; the type constraints
// of a call come with sort inference.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sarvik/core-relations/ids.h"

namespace sarvik {

class Primitive {
 public:
  virtual ~Primitive() = default;
  // Also the display text of a call of the primitive.
  virtual std::string name() const = 0;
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
