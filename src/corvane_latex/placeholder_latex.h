// Placeholders as LaTeX: the symbol, the full type, the sentence of what
// kind of parameter it is, and the key specifications of dictionaries
// (which decision variables share).
#pragma once

#include <cstdint>
#include <string>

#include "corvane_ast/latex_doc.h"
#include "corvane_model/key_spec.h"
#include "corvane_model/placeholder.h"
#include "corvane_sarvik/ast/conversion_env.h"

namespace corvane::latex {

ast::LaTeX placeholder_symbol_latex(const model::Placeholder& p);
ast::LaTeX render_placeholder_type_latex(const model::Placeholder& p, const sarvik_ast::LaTeXNameTable& names);
// "\text{A scalar placeholder in }<type>", "<n>\text{-dimensional array of
// placeholders with elements in }<element>", or the total or partial
// dictionary sentence with its keys and value type.
ast::LaTeX describe_placeholder_latex(const model::Placeholder& p, const sarvik_ast::LaTeXNameTable& names);

// A key set as its expression, one element as its type, a tuple of
// elements parenthesised.
ast::LaTeX render_total_dict_keys_latex(const model::TotalDictKeySpec& keys, sarvik_ast::ConversionEnv env,
                                        std::uint64_t precedence);
ast::LaTeX render_partial_dict_keys_latex(const model::PartialDictKeySpec& keys, sarvik_ast::ConversionEnv env,
                                          std::uint64_t precedence);
ast::LaTeX render_total_key_element_latex(const model::TotalKeyElement& e, sarvik_ast::ConversionEnv env,
                                          std::uint64_t precedence);
ast::LaTeX render_partial_key_element_latex(const model::PartialKeyElement& e, sarvik_ast::ConversionEnv env,
                                            std::uint64_t precedence);

// "$$<symbol>\in <type>$$" for a scalar, "$$<symbol>,<sentence>$$"
// otherwise, with ",\text{<description>}" before the closing "$$".
std::string render_placeholder_repr_latex(const model::Placeholder& p, const sarvik_ast::LaTeXNameTable& names);

}  // namespace corvane::latex
