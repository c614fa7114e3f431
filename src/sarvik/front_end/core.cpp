// Sorts of atom terms and atoms turned back into expressions.
#include "sarvik/front_end/core.h"

#include "support/internal_error.h"

namespace sarvik {

// Reads the sort of a core term from its literal or its variable, and rebuilds a call expression
// from an atom over plain names.
SortPtr atom_term_sort(const TypeInfo& type_info, const AtomTerm& term) {
  if (term.kind() == AtomTerm::Kind::Literal) return literal_sort(type_info, term.lit());
  return term.variable().sort;
}

Expr atom_to_expr(const GenericAtom<std::string, std::string>& atom) {
  if (atom.args.empty()) throw corvane::InternalError("an atom without arguments has no result to drop");
  std::vector<Expr> args;
  // The check above keeps size() - 1 from wrapping around. The last argument is the call's result,
  // so f over [x, 3, r] becomes the call of f on x and 3.
  args.reserve(atom.args.size() - 1);
  for (std::size_t i = 0; i + 1 < atom.args.size(); ++i) {
    const auto& arg = atom.args[i];
    if (arg.kind() == GenericAtomTerm<std::string>::Kind::Literal) {
      args.push_back(Expr::lit(arg.span(), arg.lit()));
    } else {
      args.push_back(Expr::var(arg.span(), arg.variable()));
    }
  }
  return Expr::call(atom.span, atom.head, std::move(args));
}

}  // namespace sarvik
