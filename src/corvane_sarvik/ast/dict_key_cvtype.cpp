// Key descriptions through their model types into type nodes.
#include "corvane_sarvik/ast/dict_key_cvtype.h"

#include "corvane_model/item_types.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"

namespace corvane::sarvik_ast {

// Reduces a total or partial key description to its model type and passes that to type_to_cvtype
// with the caller's environment and table, so a key converts, and records the expressions inside
// it, just as that type would anywhere else.
template <class X>
CVType<X> dict_key_spec_to_cvtype(const model::TotalDictKeySpec& spec, const ConversionEnv& env,
                                  CVExprTypeTable<X>* table) {
  return type_to_cvtype<X>(model::dict_key_spec_to_type(spec), env, table);
}

template <class X>
CVType<X> dict_key_spec_to_cvtype(const model::PartialDictKeySpec& spec, const ConversionEnv& env,
                                  CVExprTypeTable<X>* table) {
  return type_to_cvtype<X>(model::partial_dict_key_spec_to_type(spec), env, table);
}

// The template bodies live in this source file, so other sources link only against the universes
// instantiated below; a further universe needs its own line here.
#define CORVANE_SARVIK_DICT_KEY_INSTANTIATE(X)                                                                  \
  template CVType<X> dict_key_spec_to_cvtype<X>(const model::TotalDictKeySpec&, const ConversionEnv&,         \
                                                CVExprTypeTable<X>*);                                         \
  template CVType<X> dict_key_spec_to_cvtype<X>(const model::PartialDictKeySpec&, const ConversionEnv&,       \
                                                CVExprTypeTable<X>*);
CORVANE_SARVIK_DICT_KEY_INSTANTIATE(AnalysisUniverse)
CORVANE_SARVIK_DICT_KEY_INSTANTIATE(LaTeXUniverse)
#undef CORVANE_SARVIK_DICT_KEY_INSTANTIATE

}  // namespace corvane::sarvik_ast
