// DeclaredNames: the names prepared commands have declared, so that no new
// sort, function, rule set or global hides an earlier one and no rule
// variable hides a global of the same bare name. The e-graph keeps one;
// push saves it with the rest of the state and pop restores it.
#pragma once

#include <tsl/ordered_map.h>

#include <string>

#include "sarvik/driver/engine_error.h"
#include "sarvik/front_end/resolved.h"

namespace sarvik {

struct DeclaredGlobal {
  // The global's full name, with its "$".
  std::string name;
  Span span;
};

struct DeclaredNames {
  // Every accepted name, as written, with the span of its declaration.
  tsl::ordered_map<std::string, Span> declared;
  // Globals of `let` by their name without "$".
  tsl::ordered_map<std::string, DeclaredGlobal> globals;

  // Declares the names a command introduces, or Shadowing with the earlier
  // span, the new span and the name. The variables of a rule or a check,
  // and everything inside a fail, are checked on scratch tables that are
  // dropped afterwards, so they never stay declared.
  EngineResult<corvane::Unit> check_command(const ResolvedCommand& command);
};

}  // namespace sarvik
