// Text forms, hash and debug forms of named variables and their companions.
#include "corvane_sarvik/ast/variable.h"

#include "corvane_ast/debug.h"
#include "support/hasher.h"

namespace corvane::sarvik_ast {

std::uint64_t Variable::hash() const {
  Hasher h;
  h.str(name.str());
  h.u64(suffix);
  return h.finish();
}

std::string Variable::to_string() const {
  std::string out(name.str());
  out += '_';
  out += std::to_string(suffix);
  out += '_';
  out += std::to_string(nonce.value);
  return out;
}

std::string Variable::pattern_var_name() const {
  std::string out = "?";
  out += name.str();
  out += '_';
  out += std::to_string(suffix);
  out += '_';
  if (nonce.value < 0) {
    // The magnitude as unsigned, so the smallest value has one too.
    out += 'n';
    out += std::to_string(0u - static_cast<std::uint64_t>(nonce.value));
  } else {
    out += std::to_string(nonce.value);
  }
  return out;
}

void write_debug(ast::DebugOut& o, const Nonce& n) { ast::write_tuple(o, "Nonce", n.value); }
void write_debug(ast::DebugOut& o, const Idx& i) { ast::write_tuple(o, "Idx", i.value); }
void write_debug(ast::DebugOut& o, const NoExt&) { o.unit("NoExt"); }
void write_debug(ast::DebugOut& o, const Variable& v) {
  ast::write_record(o, "Var", ast::field("name", v.name), ast::field("suffix", v.suffix),
                    ast::field("nonce", v.nonce));
}

}  // namespace corvane::sarvik_ast
