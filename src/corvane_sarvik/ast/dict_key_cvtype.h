// The e-graph type of a dictionary's key description: its model key type
// (dict_key_spec_to_type), converted with a copy of the environment.
#pragma once

#include "corvane_model/key_spec.h"
#include "corvane_sarvik/ast/conversion_env.h"
#include "corvane_sarvik/ast/nodes.h"
#include "corvane_sarvik/ast/type_table.h"

namespace corvane::sarvik_ast {

// `table` records the types of the expressions inside the key type, as
// type_to_cvtype does; nullptr records nothing.
template <class X>
CVType<X> dict_key_spec_to_cvtype(const model::TotalDictKeySpec& spec, const ConversionEnv& env,
                                  CVExprTypeTable<X>* table);
template <class X>
CVType<X> dict_key_spec_to_cvtype(const model::PartialDictKeySpec& spec, const ConversionEnv& env,
                                  CVExprTypeTable<X>* table);

}  // namespace corvane::sarvik_ast
