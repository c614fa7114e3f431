// The e-graph record: construction, the front end's host operations,
// registration of external functions, schedulers and user commands, and
// the saved states of push and pop.
#include "sarvik/driver/egraph.h"

#include <limits>

#include "sarvik/core-relations/displaced_table.h"
#include "sarvik/driver/comparison_primitives.h"
#include "sarvik/sort/base_sort.h"
#include "support/internal_error.h"
#include "support/log.h"

namespace sarvik {
namespace {

constexpr const char* kLogTarget = "sarvik";

}  // namespace

// The bridge declares the union-find table "$uf" and the id, reason and
// clock counters (the clock at 1, the first tick a rule sees).
EGraph::EGraph() {
  // Drawn first, so that the encoding's names get the un-numbered forms.
  proof_state_.names = ProofNames::builtin_names(parser_.symbol_gen());
  rulesets_.insert({"", Ruleset::plain()});
}

EGraph EGraph::make_default() {
  EGraph egraph;
  auto must = [](const corvane::Result<corvane::Unit, TypeError>& result) {
    if (!result.ok()) throw corvane::InternalError("a built-in registration failed: " + result.error().to_string());
  };
  for (const SortPtr& sort : builtin_base_sorts()) must(egraph.add_arcsort(sort, Span::code()));
  must(egraph.type_info_.add_presort_map(Span::code()));
  must(egraph.type_info_.add_presort_set(Span::code()));
  must(egraph.type_info_.add_presort_vec(Span::code()));
  must(egraph.type_info_.add_presort_fn(Span::code()));
  must(egraph.type_info_.add_presort_multiset(Span::code()));
  register_comparison_primitives(egraph, egraph.type_info_.get_sort_by_name("Unit"),
                                 egraph.type_info_.get_sort_by_name("bool"));
  return egraph;
}

EGraph EGraph::make_term_encoded(bool proofs) {
  EGraph egraph = make_default();
  egraph.proof_state_.term_encoding = true;
  egraph.proof_state_.proofs = proofs;
  egraph.proof_state_.unencoded_egraph = std::make_unique<EGraph>(make_default());
  return egraph;
}

ProofState::ProofState() = default;
ProofState::ProofState(ProofState&&) noexcept = default;
ProofState& ProofState::operator=(ProofState&&) noexcept = default;
ProofState::~ProofState() = default;

ProofState::ProofState(const ProofState& other)
    : names(other.names),
      uf_functions(other.uf_functions),
      proof_functions(other.proof_functions),
      unencoded_egraph(other.unencoded_egraph
                           ? std::unique_ptr<EGraph>(new EGraph(*other.unencoded_egraph, EGraph::CopyTag{}))
                           : nullptr),
      support_declared(other.support_declared),
      rebuild_owed(other.rebuild_owed),
      term_encoding(other.term_encoding),
      proofs(other.proofs),
      desugar_for_proofs(other.desugar_for_proofs) {}

ProofState& ProofState::operator=(const ProofState& other) {
  if (this != &other) *this = ProofState(other);
  return *this;
}

EGraph::EGraph(EGraph&&) noexcept = default;
EGraph& EGraph::operator=(EGraph&&) noexcept = default;

EGraph::~EGraph() {
  std::unique_ptr<EGraph> next = std::move(saved_state_);
  while (next) {
    std::unique_ptr<EGraph> after = std::move(next->saved_state_);
    next.reset();
    next = std::move(after);
  }
}

EGraph::EGraph(const EGraph& other, CopyTag)
    : parser_(other.parser_),
      backend_(other.backend_),
      functions_(other.functions_),
      rulesets_(other.rulesets_),
      overall_report_(other.overall_report_),
      prepared_scheduled_(other.prepared_scheduled_),
      user_commands_(other.user_commands_),
      command_macros_(other.command_macros_),
      type_info_(other.type_info_),
      proof_state_(other.proof_state_),
      proof_commands_(other.proof_commands_),
      declared_names_(other.declared_names_),
      seminaive_(other.seminaive_),
      prefix_rule_(other.prefix_rule_) {
  // The copy's collectors are the database copy's; its records must read
  // their buffers, not the live ones.
  schedulers_.reserve(other.schedulers_.size());
  for (const auto& record : other.schedulers_) {
    if (!record) {
      schedulers_.emplace_back();
      continue;
    }
    schedulers_.emplace_back(record->copy_for(backend_.database()));
  }
  for (auto& [id, prepared] : prepared_scheduled_) {
    prepared.info.buffer = collector_buffer(backend_.database(), prepared.info, prepared.name);
  }
}

corvane::Result<corvane::Unit, TypeError> EGraph::add_arcsort(SortPtr sort, const Span& span) {
  return add_sort_with_hooks(*this, sort, span);
}

void EGraph::log_prefix_warning(const std::optional<std::string>& warning) const {
  if (warning) corvane::log(corvane::LogLevel::Warn, kLogTarget, *warning);
}

corvane::Result<corvane::Unit, TypeError> EGraph::check_global_prefix(const Span& span, const std::string& name) {
  auto warning = CORVANE_TRY(prefix_rule_.check_global(span, name));
  log_prefix_warning(warning);
  return corvane::Unit{};
}

corvane::Result<corvane::Unit, TypeError> EGraph::check_non_global_prefix(const Span& span, const ResolvedVar& var) {
  auto warning = CORVANE_TRY(prefix_rule_.check_non_global(span, var));
  log_prefix_warning(warning);
  return corvane::Unit{};
}

void EGraph::add_primitive(std::shared_ptr<const Primitive> primitive,
                           std::optional<std::shared_ptr<const PrimitiveValidator>> validator) {
  add_primitive_to_backend(backend_.database(), type_info_, std::move(primitive), std::move(validator));
}

std::optional<ContainerBackendIds> EGraph::container_backend_ids() const {
  return ContainerBackendIds{backend_.id_counter(), backend_.ts_counter(), backend_.uf_table()};
}

ExternalFunctionId EGraph::register_external_func(std::unique_ptr<ExternalFunction> func) {
  return backend_.register_external_func(std::move(func));
}

SchedulerId EGraph::add_scheduler(std::unique_ptr<Scheduler> scheduler) {
  const std::size_t index = schedulers_.size();
  if (index > std::numeric_limits<std::uint32_t>::max()) {
    throw corvane::InternalError("overflowing id type SchedulerId (represented as u32) with index " +
                                 std::to_string(index));
  }
  schedulers_.emplace_back(SchedulerRecord(std::move(scheduler)));
  return SchedulerId(static_cast<std::uint32_t>(index));
}

EngineResult<corvane::Unit> EGraph::add_command(const std::string& name, std::shared_ptr<UserCommand> command) {
  if (user_commands_.contains(name) || functions_.contains(name) || type_info_.sorts().contains(name)) {
    return corvane::err(Error(Error::CommandAlreadyExists{name, Span::code()}));
  }
  user_commands_.insert({name, std::move(command)});
  auto registered = parser_.register_user_command(name, Span::code());
  if (!registered.ok()) {
    auto refused = std::move(registered).error();
    return corvane::err(Error(Error::CommandAlreadyExists{std::move(refused.name), std::move(refused.span)}));
  }
  return corvane::Unit{};
}

Value EGraph::class_representative(Value value) const {
  // Column 1 of the union-find table is read from its union-find.
  const std::optional<Value> root =
      backend_.database().get_table(uf_table()).table().lookup(std::span<const Value>(&value, 1), ColumnId(1));
  return root.value_or(value);
}

void EGraph::push() {
  // pop() keeps the live statistics and the live fresh names, so the saved
  // state's are never read: left out of the copy, they no longer make every
  // push cost more than the one before. The names drawn only grow, by
  // hundreds for a run of the detection program, and a push copied them
  // all.
  report::RunReport statistics = std::move(overall_report_);
  overall_report_ = report::RunReport();
  SymbolGen& live_names = parser_.symbol_gen();
  SymbolGen names = std::move(live_names);
  live_names = SymbolGen(names.prefix(), names.omit_first_counter());
  auto restore = [&] {
    overall_report_ = std::move(statistics);
    parser_.symbol_gen() = std::move(names);
  };
  std::unique_ptr<EGraph> copy;
  try {
    copy.reset(new EGraph(*this, CopyTag{}));
  } catch (...) {
    restore();
    throw;
  }
  restore();
  std::unique_ptr<EGraph> older = std::move(saved_state_);
  copy->saved_state_ = std::move(older);
  saved_state_ = std::move(copy);
}

EngineResult<corvane::Unit> EGraph::pop() {
  std::unique_ptr<EGraph> saved = std::move(saved_state_);
  if (!saved) return corvane::err(Error(Error::Pop{Span::code()}));
  // Fresh names never repeat and the statistics keep the undone runs; the
  // capacity the undone runs kept serves the next.
  std::swap(parser_.symbol_gen(), saved->parser_.symbol_gen());
  std::swap(overall_report_, saved->overall_report_);
  std::swap(spare_capacity_, saved->spare_capacity_);
  *this = std::move(*saved);
  return corvane::Unit{};
}

std::size_t EGraph::saved_depth() const {
  std::size_t depth = 0;
  for (const EGraph* s = saved_state_.get(); s != nullptr; s = s->saved_state_.get()) ++depth;
  return depth;
}

}  // namespace sarvik
