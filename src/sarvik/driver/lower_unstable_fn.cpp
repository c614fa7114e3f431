/*
 * Turns the string literal that heads an `unstable-fn` call into a callable target plus the sorts
 * of the arguments captured with it. A name typed as a function becomes a table action; otherwise
 * the primitives of that name are narrowed by signature until exactly one is left. Bad names come
 * back as errors, while a typed function absent from the map throws.
 */
#include "sarvik/driver/lower_unstable_fn.h"

#include "sarvik/front_end/call_resolution.h"

namespace sarvik {

EngineResult<ResolvedFunction> lower_unstable_fn(const SpecializedPrimitive& call, const AtomTerm& name,
                                                 const tsl::ordered_map<std::string, Function>& functions,
                                                 const TypeInfo& type_info,
                                                 const sarvik_bridge::BackendEGraph& backend) {
  if (name.kind() != AtomTerm::Kind::Literal || name.lit().kind() != Literal::Kind::String) {
    return corvane::err(Error(Error::BackendError{"expected string literal after `unstable-fn`"}));
  }
  const std::string& text = name.lit().as_string();
  std::vector<SortPtr> captured;
  // Skips the first input, the name's own sort: inputs (String, A, B) capture A and B.
  if (!call.input.empty()) captured.assign(call.input.begin() + 1, call.input.end());
  // Functions win over primitives of the same name, and their captured sorts are not checked here.
  if (type_info.get_func_type(text) != nullptr) {
    const auto it = functions.find(text);
    if (it == functions.end()) throw corvane::InternalError("no entry found for key");
    sarvik_bridge::TableAction action(backend, it->second.backend_id);
    return ResolvedFunction{FunctionTarget::table(std::move(action)), std::move(captured), text};
  }
  const std::vector<PrimitiveEntry>* prims = type_info.get_prims(text);
  if (prims == nullptr || prims->empty()) {
    return corvane::err(Error(Error::BackendError{"no callable for " + text}));
  }
  // A primitive fits when the captured sorts followed by some function
  // sort's inputs and output are a signature it accepts.
  const auto function_sorts = type_info.get_sorts_by_type<FunctionSort>();
  std::vector<const PrimitiveEntry*> candidates;
  for (const PrimitiveEntry& entry : *prims) {
    for (const auto& g : function_sorts) {
      // Copied afresh for each sort: captured (A) with a function sort (B) to C tests A, B, C.
      std::vector<SortPtr> sorts = captured;
      sorts.insert(sorts.end(), g->inputs().begin(), g->inputs().end());
      sorts.push_back(g->output());
      if (primitive_accepts(entry, sorts, type_info)) {
        candidates.push_back(&entry);
        // Counts an entry once however many sorts fit, or it would look ambiguous below.
        break;
      }
    }
  }
  // No match fails too, listing empty brackets.
  if (candidates.size() != 1) {
    std::string listed;
    for (const PrimitiveEntry* c : candidates) {
      if (!listed.empty()) listed += ", ";
      listed += c->primitive->name() + " (external function " + std::to_string(c->id.raw()) + ")";
    }
    return corvane::err(Error(Error::BackendError{"options for " + text + ": [" + listed + "]"}));
  }
  return ResolvedFunction{FunctionTarget::external(candidates.front()->id), std::move(captured), text};
}

}  // namespace sarvik
