// Reading a list-sort term back into its elements. The list form walks the
// cons chain in a loop (a list of 10^6 elements is 10^6 cells deep), each
// cell's element decoded before the rest of the chain is looked at; a
// break in the chain names the sub-term where it breaks. The vector form
// accepts only "Mk"+sort over (vec-of ...) or (vec-empty) and otherwise
// names the whole term. On failure the elements read so far are dropped.
#pragma once

#include <string>
#include <vector>

#include "corvane_sarvik/term/term.h"
#include "corvane_sarvik/vec_repr.h"

namespace corvane::sarvik_conversion {

// The element ids of "Mk"+sort over (vec-of ...) or (vec-empty); null for
// any other shape.
const std::span<const sarvik::TermId>* vector_elements(const ListSort& sort, const sarvik::TermDag& dag,
                                                   sarvik::TermId id);

// `decode(dag, id)` gives ConversionResult<T>; its errors come back
// unchanged.
template <class Decode>
auto vec_from_term(const ListSort& sort, const sarvik::TermDag& dag, sarvik::TermId id, Decode decode)
    -> ConversionResult<std::vector<typename decltype(decode(dag, id))::value_type>> {
  using T = typename decltype(decode(dag, id))::value_type;
  std::vector<T> out;
  if (sort.repr.is_list()) {
    const ListConstructors& names = sort.repr.constructors();
    sarvik::TermId at = id;
    while (true) {
      const sarvik::Term& cell = dag.get(at);
      if (cell.kind() != sarvik::Term::Kind::App) return corvane::err(unexpected(sort.name, dag, at));
      const std::span<const sarvik::TermId>& args = cell.children();
      if (cell.name() == names.nil) {
        if (!args.empty()) return corvane::err(SarvikConversionError::arity_mismatch(names.nil, 0, args.size()));
        return out;
      }
      if (cell.name() != names.cons) return corvane::err(unexpected(sort.name, dag, at));
      if (args.size() != 2) return corvane::err(SarvikConversionError::arity_mismatch(names.cons, 2, args.size()));
      out.push_back(CORVANE_TRY(decode(dag, args[0])));
      at = args[1];
    }
  }
  const std::span<const sarvik::TermId>* elements = vector_elements(sort, dag, id);
  if (elements == nullptr) return corvane::err(unexpected("Vec", dag, id));
  out.reserve(elements->size());
  for (sarvik::TermId element : *elements) out.push_back(CORVANE_TRY(decode(dag, element)));
  return out;
}

// The ready decoder of "Strs".
ConversionResult<std::vector<std::string>> strs_from_term(const sarvik::TermDag& dag, sarvik::TermId id);

}  // namespace corvane::sarvik_conversion
