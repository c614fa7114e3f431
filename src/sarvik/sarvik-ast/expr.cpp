// Debug form of the parsed form's names.
#include "sarvik/sarvik-ast/expr.h"

#include "support/print_quote.h"

namespace sarvik {

void append_name_debug(std::string& out, const std::string& name) { corvane::quote_debug_string(out, name); }

}  // namespace sarvik
