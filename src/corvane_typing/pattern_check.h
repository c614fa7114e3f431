// Checking a lambda's parameter pattern against the type of its argument:
// the type of every variable the pattern binds, the typed pattern and the
// PatternDict saying how the argument is taken apart; and type erasure, the
// way back from a typed pattern to the user's pattern.
#pragma once

#include <cstdint>
#include <vector>

#include "corvane_ast/pattern.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/pattern_dict.h"
#include "support/result.h"

namespace corvane::typing {

// One slot of a pattern: the name hint of the variable that writes it (the
// none symbol when it has no hint) and the type it receives.
struct BindingSlot {
  Symbol name;
  ast::Type type;
};

// Indexed by var_offset; bound_var_count(pattern) slots, each starting as
// (no name, Bool) until a variable leaf writes it.
using BindingTable = std::vector<BindingSlot>;

struct TypedPattern {
  ast::LPattern pattern;
  PatternDict dict;
};

struct CheckedLambdaPattern {
  BindingTable bindings;
  ast::LPattern pattern;
  PatternDict dict;
};

// Checks the whole pattern with a fresh table. On failure the table is
// dropped and the error comes back with one CheckPattern frame per pattern
// level it left, innermost first.
//
// Variables accept any type unchanged (an ElementOf too). A tuple pattern
// of n components destructures, after looking through ElementOf of a set
// to the set's element type: a tuple of n components; a tensor or jagged
// array whose first axis has the constant length n (each component gets
// the array without that axis, or the element type after the last axis).
// Anything else is InstanceNotFound "{n}-ary pattern-match" at the tuple
// pattern. An FVar leaf is DanglingFVarInPattern.
//
// Throws InternalError when an ElementOf wraps a non-set expression or a
// variable's offset lies beyond the table. The walk uses an explicit
// stack, so the nesting of the pattern is not limited by the C stack.
Result<CheckedLambdaPattern, TypingError> check_lambda_pattern(const ast::LPattern& pattern,
                                                               const ast::LType& expected);

// The same check against a caller's table (written in place: slots written
// before a failure stay written).
Result<TypedPattern, TypingError> check_pattern_against(const ast::LPattern& pattern, const ast::LType& expected,
                                                        BindingTable& table);

// The user-phase pattern a typed pattern was checked from: same shape,
// spans, offsets and hints, each extension's metadata without its type.
ast::LPattern erase_types(const ast::LPattern& typed);

}  // namespace corvane::typing
