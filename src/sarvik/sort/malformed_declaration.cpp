/*
 * Picks the shape check by presort name and hands back its message; a name other than the two
 * tested yields none, so the declaration goes on.
 */
#include "sarvik/sort/malformed_declaration.h"

#include "sarvik/sort/fn.h"
#include "sarvik/sort/vec.h"

namespace sarvik {

std::optional<std::string> malformed_presort_declaration(const TypeInfo& type_info, const std::string& presort,
                                                         const std::vector<Expr>& args) {
  if (presort == "Vec") return VecSort::malformed_declaration(args);
  if (presort == "UnstableFn") return FunctionSort::malformed_declaration(type_info, args);
  return std::nullopt;
}

}  // namespace sarvik
