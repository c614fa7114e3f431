// Equality and hashing of evaluated values. Numbers compare by value across
// integer and float (NaN equals NaN, -0.0 equals +0.0); closures compare by
// applying both to a fresh neutral variable at the current level and
// comparing the results one level deeper; sets and stuck computations
// compare structurally; dictionaries entry by entry in order; all Error
// values are equal. Equal values hash alike.
//
// Tuples, comparisons, slices, options and stuck computations are walked
// with an explicit stack. A closure's application, a container's elements
// and nested sets recurse through a nested call that first checks the
// remaining C stack.
#pragma once

#include <cstdint>

#include "corvane_model/value_hash.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "support/hasher.h"

namespace corvane::compiler {

bool value_eq(const EvalValue& a, const EvalValue& b, std::uint64_t level = 0);
bool lambda_eq(const Lambda& a, const Lambda& b, std::uint64_t level = 0);
bool function_value_eq(const FunctionValue& a, const FunctionValue& b, std::uint64_t level = 0);
bool set_value_eq(const SetValue& a, const SetValue& b, std::uint64_t level = 0);

void hash_value(const EvalValue& v, model::HashStream& s, std::uint64_t depth = 0);
void hash_value(const EvalValue& v, Hasher& h, std::uint64_t depth = 0);
void hash_set_value(const SetValue& set, model::HashStream& s, std::uint64_t depth = 0);
// The finished hash of a value from a fixed seed.
std::uint64_t value_hash(const EvalValue& v);

}  // namespace corvane::compiler
