// The forms in which error messages show the subscript of a decision
// variable instance and the domain of a decision variable: string elements
// double-quoted with escapes, so that "1" and 1 never read the same.
#pragma once

#include <string>
#include <string_view>

#include "corvane_ast/print_sink.h"
#include "corvane_zelqa_compiler/domains/decision_var_domain.h"
#include "corvane_zelqa_compiler/domains/subscript.h"

namespace corvane::compiler {

// The elements joined by `separator`: integers in decimal, strings quoted.
bool write_subscript_elements(ast::TextSink& out, const Subscript& s, std::string_view separator);
// "(1,\"k\")"; "()" when empty.
bool write_subscript_tuple(ast::TextSink& out, const Subscript& s);
std::string subscript_tuple_text(const Subscript& s);
// The name alone for an empty subscript, else "x[1, \"k\"]".
std::string instance_label(std::string_view name, const Subscript& s);

// A shape as "(2,3)" (no blank); a dictionary domain as its key set's text.
bool write_domain(ast::TextSink& out, const DecisionVarDomain& d);
std::string domain_text(const DecisionVarDomain& d);
// "shape `(2,3)`" or "keys `<key set>`": how the fixed-value messages name
// a domain.
std::string domain_phrase(const DecisionVarDomain& d);

}  // namespace corvane::compiler
