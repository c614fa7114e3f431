// Query flattening over plain names: every call of an expression becomes
// one atom whose last argument is a fresh variable for the call's result,
// nested calls linked through those variables. Type inference builds its
// query from these atoms.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sarvik/front_end/core.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-ast/symbol_gen.h"

namespace sarvik {

// A call head with the fresh variable naming its result.
struct PlainCallAnnotation {
  std::string head;
  std::string result;
  friend bool operator==(const PlainCallAnnotation&, const PlainCallAnnotation&) = default;
};

void append_name(std::string& out, const PlainCallAnnotation& a);
void append_name_debug(std::string& out, const PlainCallAnnotation& a);
void hash_name(corvane::Hasher& h, const PlainCallAnnotation& a);

using PlainAnnotatedExpr = GenericExpr<PlainCallAnnotation, std::string>;
using PlainAtom = GenericAtom<std::string, std::string>;

// The term standing for an annotated expression: a global or other
// variable, a literal, or a call's result variable.
PlainAtomTerm plain_term_for(const PlainAnnotatedExpr& e, const TypeInfo& type_info);

// The atoms in post-order (every argument's atoms before the atom of the
// call using them) and the annotated expression. A call draws its name
// before the calls inside it; a variable that is a declared global becomes
// a global term.
std::pair<std::vector<PlainAtom>, PlainAnnotatedExpr> flatten_query_expr(const Expr& expr, const TypeInfo& type_info,
                                                                          SymbolGen& symbol_gen);

using PlainAnnotatedFact = GenericFact<PlainCallAnnotation, std::string>;

struct PlainQuery {
  std::vector<PlainQueryAtom> atoms;
  // One per fact, in order.
  std::vector<PlainAnnotatedFact> facts;
};

// The facts flattened in order: a fact's call atoms, and after the atoms of
// both sides of an equality its Eq atom over the two sides' terms.
PlainQuery plain_facts_to_query(const std::vector<Fact>& facts, const TypeInfo& type_info, SymbolGen& symbol_gen);

}  // namespace sarvik
