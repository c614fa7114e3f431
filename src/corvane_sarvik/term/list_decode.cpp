// The vector-form shape check and the ready decoder of "Strs".
#include "corvane_sarvik/term/list_decode.h"

#include "corvane_sarvik/list_terms.h"
#include "corvane_sarvik/term/leaf_terms.h"

namespace corvane::sarvik_conversion {

// Recognises the vector form of a list term and hands its element ids to the generic decoder,
// which strs_from_term applies to lists of strings.
const std::span<const sarvik::TermId>* vector_elements(const ListSort& sort, const sarvik::TermDag& dag,
                                                   sarvik::TermId id) {
  // Static, so that a pointer to it outlives the call; null is already taken to mean a wrong
  // shape.
  static const std::span<const sarvik::TermId> kNone;
  const sarvik::Term& wrapper = dag.get(id);
  if (wrapper.kind() != sarvik::Term::Kind::App || wrapper.children().size() != 1) return nullptr;
  const std::string& head = wrapper.name();
  // The length test rules out extra characters in the middle: for "Strs", "MkStrs" passes and
  // "MkOldStrs" does not.
  if (head.size() != sort.name.size() + 2 || !head.starts_with("Mk") || !head.ends_with(sort.name)) return nullptr;
  const sarvik::Term& inner = dag.get(wrapper.children()[0]);
  if (inner.kind() != sarvik::Term::Kind::App) return nullptr;
  if (inner.name() == "vec-of") return &inner.children();
  if (inner.name() == "vec-empty" && inner.children().empty()) return &kNone;
  return nullptr;
}

ConversionResult<std::vector<std::string>> strs_from_term(const sarvik::TermDag& dag, sarvik::TermId id) {
  return vec_from_term(strs_list_sort(), dag, id, &Term<std::string>::from_term);
}

}  // namespace corvane::sarvik_conversion
