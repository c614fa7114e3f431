// Desugaring: one command of the command language becomes the list of
// desugared commands that type checking understands. Declarations of data
// types, relations and constructors become sorts and functions, rewrites
// become named rules, prove becomes an existence construction.
#pragma once

#include <vector>

#include "sarvik/front_end/desugared_command.h"
#include "sarvik/sarvik-ast/sexp.h"
#include "sarvik/sarvik-ast/symbol_gen.h"

namespace sarvik {

// The desugared commands in the order they are checked and run, or a
// ParseError at the command's span: an include that was not expanded, a
// subsumed rewrite whose left side is no call, a fail around nothing.
ParseResult<std::vector<DesugaredCommand>> desugar_command(Command command, SymbolGen& symbol_gen, bool prove_checks);

// The rule of one rewrite: (= v lhs) and the conditions, then the union of
// v with rhs (and the subsumption of the left-hand call).
ParseResult<std::vector<DesugaredCommand>> desugar_rewrite(std::string ruleset, std::string name,
                                                           const Rewrite& rewrite, bool subsume,
                                                           SymbolGen& symbol_gen);

// The six commands that prove the facts exist.
std::vector<DesugaredCommand> desugar_prove(SymbolGen& symbol_gen, const Span& span, std::vector<Fact> facts);

}  // namespace sarvik
