// The text form of evaluated values (print_value) and of stuck
// computations (print_function_value), with the print context that names
// lambda parameters: a lambda prints by applying it to a fresh variable
// and printing the result, the variable shown under the parameter's name
// (a second parameter of the same name in scope shows as x_1).
//
// Tuples, comparisons, slices, options and stuck computations are printed
// by one explicit work stack, so a million-deep value prints without deep
// recursion. What must call out (a lambda's application, a container's
// elements, a dictionary's entries) prints through a nested call that
// first checks the remaining C stack.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/print_sink.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "support/symbol.h"

namespace corvane::compiler {

class ValuePrintContext {
 public:
  struct Entry {
    Symbol base;
    Symbol display;
  };

  ValuePrintContext() = default;

  // A full copy at precedence p.
  ValuePrintContext with_precedence(std::uint64_t p) const;
  // Enters a lambda parameter; returns its level and display name: the
  // base name when no entry uses it, else base "_" and the number of
  // entries that do.
  std::pair<std::uint64_t, Symbol> push_name(Symbol base);
  // Leaves the innermost parameter; nothing when there is none.
  void pop_name();

  const std::vector<Entry>& scope() const { return scope_; }
  std::uint64_t next_level() const { return next_level_; }
  std::uint64_t precedence() const { return precedence_; }
  // The alternate debug layout prints arrays whole (no "..." elision).
  bool alternate() const { return alternate_; }
  void set_alternate(bool a) { alternate_ = a; }

 private:
  std::vector<Entry> scope_;
  // Base name and the number of entries using it, in first-use order.
  std::vector<std::pair<Symbol, std::uint64_t>> counts_;
  std::uint64_t next_level_ = 0;
  std::uint64_t precedence_ = 0;
  bool alternate_ = false;
};

// Each returns true when a write to the sink failed.
bool print_value(const EvalValue& v, const ValuePrintContext& ctx, ast::TextSink& sink);
// The computation of a Neutral value, in expression syntax, at the
// context's precedence.
bool print_function_value(const FunctionValue& f, const ValuePrintContext& ctx, ast::TextSink& sink);
// "lhs <= rhs", enclosed in parentheses above precedence 4.
bool print_comparison_value(const ComparisonValue& c, const ValuePrintContext& ctx, ast::TextSink& sink);
// "λx. " and the body.
bool print_lambda(const Lambda& l, const ValuePrintContext& ctx, ast::TextSink& sink);
// Range(0..3), Map { fun: λx. ..., inner: ... }, ...
bool print_set_value(const SetValue& s, const ValuePrintContext& ctx, ast::TextSink& sink);

// The text of a value from a fresh context.
std::string format_value(const EvalValue& v);
std::string format_function_value(const FunctionValue& f);

// "Error {message: ..., call_stack: [...]}": how a failed lambda body shows
// after "Error: ".
std::string error_message_form(const CompileError& e);

// The structured debug form of a value is its text (elision off in the
// alternate layout).
void write_debug(ast::DebugOut& o, const EvalValue& v);

}  // namespace corvane::compiler
