// Fact checks: the facts become the query of a one-off rule whose only
// action marks that it matched; subsumed rows match too.
#include <atomic>
#include <memory>
#include <utility>

#include "sarvik/driver/egraph.h"
#include "sarvik/driver/rule_translator.h"
#include "sarvik/front_end/rule_lowering.h"
#include "sarvik/front_end/typed_visitors.h"

namespace sarvik {

namespace {

// Sets its flag when any match reaches it; called from worker threads.
class MatchMarker final : public ExternalFunction {
 public:
  explicit MatchMarker(std::shared_ptr<std::atomic<bool>> matched) : matched_(std::move(matched)) {}
  // A clone shares the flag rather than copying its value, so a match seen by any copy is visible
  // to check_facts.
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<MatchMarker>(matched_); }
  std::optional<Value> invoke(ExecutionState&, std::span<const Value>) override {
    // Relaxed order suffices because the flag only ever goes from false to true and no other data
    // is published through it.
    matched_->store(true, std::memory_order_relaxed);
    // The value itself is unused; it is there because an empty optional would mean that the call
    // failed.
    return Value(0);
  }

 private:
  std::shared_ptr<std::atomic<bool>> matched_;
};

}  // namespace

// One match is enough for success; no match gives a CheckError, and a failed run gives a
// BackendError whatever the flag says.
EngineResult<corvane::Unit> EGraph::check_facts(const Span& span, const std::vector<ResolvedFact>& facts) {
  ResolvedCommand::Rule rule{span, {}, facts, parser_.symbol_gen().fresh("check_facts"),
                             parser_.symbol_gen().fresh("check_facts_ruleset")};
  // A lowering error returns here, before anything is registered with the backend, so there is
  // nothing to free.
  CanonicalCoreRule core =
      CORVANE_TRY(lower_rule(rule, type_info_, parser_.symbol_gen(), constructor_unions_as_sets()));
  auto matched = std::make_shared<std::atomic<bool>>(false);
  const ExternalFunctionId marker = backend_.register_external_func(std::make_unique<MatchMarker>(matched));
  sarvik_bridge::RuleBuilder builder = backend_.new_rule("check_facts", false);
  RuleTranslator translator(builder, backend_, functions_, type_info_);
  auto queried = translator.add_query(core.body.atoms, true);
  (void)builder.call_external_func(marker, {}, sarvik_bridge::ColumnTy::id(),
                                   [] { return std::string("the match marker gives a value"); });
  // Built even when the query failed to translate, which gives the id that the error path below
  // frees.
  const RuleId id = std::move(builder).build();
  if (!queried.ok()) {
    backend_.free_rule(id);
    backend_.database().free_external_function(marker);
    return corvane::err(std::move(queried).error());
  }
  auto ran = backend_.run_rules(std::span<const RuleId>(&id, 1));
  // Rule and marker are freed before the outcome is looked at, so a failed run leaves neither
  // behind; the flag outlives the marker through the pointer held here.
  backend_.free_rule(id);
  backend_.database().free_external_function(marker);
  if (!ran.ok()) return corvane::err(Error(Error::BackendError{ran.error().display()}));
  if (matched->load(std::memory_order_relaxed)) return corvane::Unit{};
  std::vector<Fact> shown;
  shown.reserve(facts.size());
  for (const ResolvedFact& fact : facts) shown.push_back(to_untyped(fact));
  return corvane::err(Error(Error::CheckError{std::move(shown), span}));
}

}  // namespace sarvik
