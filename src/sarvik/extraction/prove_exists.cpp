// prove-exists in proof mode: the recorded proof that a constructor's row
// exists, read out of the encoding's proof tables, checked against the
// program without trusting the e-graph, simplified and checked again.
#include <fmt/format.h>

#include <array>
#include <memory>
#include <utility>

#include "sarvik/core-relations/row_buffer.h"
#include "sarvik/core-relations/wrapped_table.h"
#include "sarvik/extraction/extract.h"
#include "sarvik/proofs/proof_checker.h"
#include "sarvik/proofs/proof_reader.h"
#include "sarvik/sarvik-bridge/schema_math.h"
#include "support/internal_error.h"

namespace sarvik {

namespace {

// Rows fetched per scan call; the scan stops at the first live one.
constexpr std::size_t kFirstRowBatch = 32;

[[noreturn]] void prove_fault(const std::string& message) { throw corvane::InternalError(message); }

}  // namespace

std::optional<Value> EGraph::first_row_output(sarvik_bridge::FunctionId function) const {
  const sarvik_bridge::FunctionInfo& info = backend_.function_info(function);
  const sarvik_bridge::SchemaMath math{backend_.tracing(), info.can_subsume, info.schema.size()};
  if (math.func_cols == 0) prove_fault("constructor rows include their output value");
  const WrappedTable& table = backend_.database().get_table(info.table);
  const Subset all = table->all();
  IdTaggedRowBuffer buffer(table->spec().n_keys + table->spec().n_vals);
  Offset start = 0;
  while (true) {
    const std::optional<Offset> next = table.scan_bounded(all.as_view(), start, kFirstRowBatch, buffer);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      const std::span<const Value> row = buffer.get_row(RowId::from_usize(i)).first;
      if (row[0] != kStale) return row[math.func_cols - 1];
    }
    buffer.clear();
    if (!next) return std::nullopt;
    start = *next;
  }
}

corvane::Result<CommandOutput, ProveExistsError> EGraph::prove_exists(const ResolvedCall& head) {
  if (!head.is_func()) return corvane::err(ProveExistsError::primitives_unsupported());
  const FuncType& type = head.as_func();
  if (type.subtype != DeclSubtype::Constructor) return corvane::err(ProveExistsError::requires_constructor());
  const std::string& name = type.name;
  const auto declared = functions_.find(name);
  if (declared == functions_.end()) prove_fault("constructor " + name + " is not declared");
  const Function& constructor = declared->second;

  const std::optional<Value> row = first_row_output(constructor.backend_id);
  if (!row) return corvane::err(ProveExistsError::query_did_not_match(name));
  const std::string& sort = constructor.schema.output->name();
  const auto proof_function = proof_state_.proof_functions.find(sort);
  if (proof_function == proof_state_.proof_functions.end()) {
    prove_fault("no :internal-proof-func annotation recorded for sort " + sort + " (constructor " + name + ")");
  }
  const std::string& proof_name = proof_function->second;
  const auto proof_table = functions_.find(proof_name);
  if (proof_table == functions_.end()) {
    prove_fault("proof table " + proof_name + " for constructor " + name + " was not declared");
  }
  const std::array<Value, 1> key{*row};
  const std::optional<Value> proof = backend_.lookup_id(proof_table->second.backend_id, key);
  if (!proof) prove_fault("no proof recorded for constructor " + name);
  // Proof search: every term id reads back as the term that made it, so
  // the views are left out and the hidden and unextractable term
  // constructors kept. Only what the one proof reaches is costed: the
  // proof tables hold every step the run ever recorded, and relaxing all
  // of them to read back one proof had cost seconds after an AC
  // saturation; the reached e-classes get the same costs and chosen
  // nodes either way.
  const std::array<std::pair<Value, SortPtr>, 1> reached{std::make_pair(*proof, proof_table->second.schema.output)};
  auto costs = Extractor::compute_costs_reaching(*this, std::nullopt, reached, std::make_unique<SumCostModel>(),
                                                 ExtractionFilter{.skip_unextractable = false,
                                                                  .skip_term_constructor_functions = true,
                                                                  .skip_hidden = false});
  if (!costs.ok()) prove_fault("proof search refused its cost model: " + costs.error().to_string());
  const Extractor& extractor = costs.value();
  TermDag dag;
  const std::optional<CostedTerm> proof_term =
      extract_best_for_sort(extractor, *this, dag, *proof, proof_table->second.schema.output);
  if (!proof_term) prove_fault("failed to extract proof term for constructor " + name);

  auto [store, root] = ProofStore::from_proof_term(std::move(dag), proof_term->term, proof_commands_);
  if (auto removed = store.remove_globals(proof_commands_); !removed.ok()) {
    prove_fault("Failed to remove globals from proof: " + removed.error()->message());
  }
  // The generated rule's one premise is the proof of the expression. A
  // prove-exists of a user constructor finds the row the user made, whose
  // proof is already the answer.
  ProofId existence = root;
  if (const auto* rule = store.proof(root).justification.get_if<Justification::Rule>()) {
    if (rule->premise_proofs.size() == 1) existence = rule->premise_proofs.front();
  }
  if (auto checked = ProofChecker::check_proof(store, existence, proof_commands_); !checked.ok()) {
    prove_fault("Existence proof should be valid before simplification: " + checked.error()->message());
  }
  // The answer keeps `existence`, rewritten in place below it; a shorter
  // proof of its proposition serves only the second check.
  const ProofId simplified = store.simplify(existence);
  if (auto checked = ProofChecker::check_proof(store, simplified, proof_commands_); !checked.ok()) {
    prove_fault("simplified existence proof should still be valid: " + checked.error()->message());
  }
  return CommandOutput(CommandOutput::ProveExists{std::move(store), existence});
}

}  // namespace sarvik
