// The declaration of the optional type's two constructors.
#include "corvane_sarvik/term/optional_type.h"

namespace corvane::sarvik_conversion {

namespace {

// Declares the two constructors of the optional type through one helper that fixes their output
// sort.
DeclareResult constructor(sarvik::EGraph& egraph, std::string name, std::vector<std::string> inputs) {
  return declared(sarvik::prelude::add_constructor(egraph, std::move(name),
                                                  sarvik::Schema{std::move(inputs), "OptionalType"}, std::nullopt, false));
}

}  // namespace

DeclareResult declare_optional_type_constructors(sarvik::EGraph& egraph) {
  // A refusal here returns at once; if the second declaration is refused instead, this one is not
  // undone.
  CORVANE_TRY(constructor(egraph, "OptionalType_none", {}));
  return constructor(egraph, "OptionalType_some", {"Type"});
}

}  // namespace corvane::sarvik_conversion
