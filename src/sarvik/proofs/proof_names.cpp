// The encoding's built-in names and its name caches.
#include "sarvik/proofs/proof_names.h"

namespace sarvik {
namespace {

// The cached name of `key`, drawn from the hint on first use.
const std::string& cached(ProofNames::NameCache& cache, SymbolGen& symbol_gen, const std::string& key,
                          std::string_view before, std::string_view after) {
  // The lookup comes before the hint is built and drawn, so a repeated key returns the stored name
  // and draws nothing from the symbol generator. Drawing again on a hit would give one sort or
  // function two names.
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  std::string hint;
  hint.reserve(before.size() + key.size() + after.size());
  hint.append(before).append(key).append(after);
  return cache.insert({key, symbol_gen.fresh(hint)}).first->second;
}

}  // namespace

// The order of the draws matters: builtin() below lists the names in the same sequence, so a name
// added here goes at the same place there and raises kBuiltinCount.
ProofNames ProofNames::builtin_names(SymbolGen& symbol_gen) {
  ProofNames names;
  names.proof_list = symbol_gen.fresh("ProofList");
  names.ast = symbol_gen.fresh("Ast");
  names.proof = symbol_gen.fresh("Proof");
  // The proof reader recognises a proof step by finding this hint, or one of those drawn below up
  // to "Congr", inside the term's head name; a changed spelling has to change in its table too.
  names.fiat = symbol_gen.fresh("Fiat");
  names.rule = symbol_gen.fresh("Rule");
  names.merge = symbol_gen.fresh("Merge");
  names.trans = symbol_gen.fresh("Trans");
  names.sym = symbol_gen.fresh("Sym");
  names.congr = symbol_gen.fresh("Congr");
  names.single_parent = symbol_gen.fresh("single_parent");
  names.uf_function_index = symbol_gen.fresh("uf_function_index");
  names.pcons = symbol_gen.fresh("PCons");
  names.pnil = symbol_gen.fresh("PNil");
  names.parent = symbol_gen.fresh("parent");
  names.rebuilding = symbol_gen.fresh("rebuilding");
  names.rebuilding_cleanup = symbol_gen.fresh("rebuilding_cleanup");
  names.delete_subsume_ruleset = symbol_gen.fresh("delete_subsume_ruleset");
  return names;
}

// The views point into this object's own strings, so they last no longer than the object and its
// unchanged names.
std::array<std::string_view, ProofNames::kBuiltinCount> ProofNames::builtin() const {
  return {proof_list, ast,   proof, fiat,   rule,       merge,          trans, sym, congr, single_parent,
          uf_function_index, pcons, pnil, parent, rebuilding, rebuilding_cleanup, delete_subsume_ruleset};
}

const std::string& ProofNames::uf_name(SymbolGen& symbol_gen, const std::string& sort) {
  return cached(uf_names, symbol_gen, sort, "UF_", "");
}
const std::string& ProofNames::uf_function_name(SymbolGen& symbol_gen, const std::string& sort) {
  // Sort "Math" gives the hint "UF_Mathf", which uf_name would also build for a sort called
  // "Mathf". Each kind of name has its own cache, so the two keys do not meet.
  return cached(uf_function_names, symbol_gen, sort, "UF_", "f");
}
const std::string& ProofNames::uf_proof_name(SymbolGen& symbol_gen, const std::string& sort) {
  return cached(uf_proof_names, symbol_gen, sort, "", "UFProof");
}
const std::string& ProofNames::proof_func_name(SymbolGen& symbol_gen, const std::string& sort) {
  return cached(proof_func_names, symbol_gen, sort, "", "Proof");
}
const std::string& ProofNames::view_name(SymbolGen& symbol_gen, const std::string& function) {
  return cached(view_names, symbol_gen, function, "", "View");
}
const std::string& ProofNames::view_proof_name(SymbolGen& symbol_gen, const std::string& function) {
  return cached(view_proof_names, symbol_gen, function, "", "ViewProof");
}
const std::string& ProofNames::to_delete_name(SymbolGen& symbol_gen, const std::string& function) {
  return cached(to_delete_names, symbol_gen, function, "to_delete_", "");
}
const std::string& ProofNames::to_subsume_name(SymbolGen& symbol_gen, const std::string& function) {
  return cached(to_subsume_names, symbol_gen, function, "to_subsume_", "");
}

}  // namespace sarvik
