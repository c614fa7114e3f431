// Temporary: entry points until the printer lands.
#include "corvane_ast/printer.h"
#include "corvane_ast/print_quote.h"
namespace corvane::ast {
std::string display(const Type&) { return "?"; }
std::string display(const LType& t) { return display(t.inner); }
std::string display(const Expr&) { return "?"; }
std::string display(const LExpr& e) { return display(e.inner); }
std::string display(const Pattern&) { return "?"; }
// The inferred case is tested first, so the type is consulted only for an axis that has one given.
std::string display(const DimensionSpec& d) { return d.is_inferred() ? ":" : display(d.type); }
// Appends to out and keeps what it already holds, so a caller can build a longer text piece by
// piece. The quoted function starts from an empty string, so ab with q as | gives |ab|.
void quote_debug_string(std::string& out, std::string_view s, char q) { out += q; out += s; out += q; }
std::string quoted(std::string_view s, char q) { std::string o; quote_debug_string(o, s, q); return o; }
bool is_printable(char32_t) { return true; }
bool is_grapheme_extend(char32_t) { return false; }
std::string format_float_debug(double x) { return std::to_string(x); }
std::string format_float_fixed(double x, std::size_t) { return std::to_string(x); }
std::string format_float_positional(double x) { return std::to_string(x); }
}
