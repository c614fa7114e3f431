// prelude::query: a one-off rule whose only action hands the matched
// values to a collector primitive registered for that query alone.
#include <algorithm>
#include <mutex>
#include <numeric>
#include <span>
#include <utility>

#include "sarvik/driver/prelude.h"
#include "sarvik/front_end/type_constraint.h"

namespace sarvik::prelude {

namespace {

struct SharedResult {
  std::mutex mutex;
  QueryResult result;
};

// The backend may call it from any worker thread during the run. It holds
// the result weakly: once the query has returned, a late call records
// nothing.
class QueryCollector final : public Primitive {
 public:
  QueryCollector(std::string name, std::vector<SortPtr> signature, std::weak_ptr<SharedResult> result)
      : name_(std::move(name)), signature_(std::move(signature)), result_(std::move(result)) {}

  std::string name() const override { return name_; }

  std::unique_ptr<TypeConstraint> get_type_constraints(const Span& span) const override {
    return SimpleTypeConstraint(name_, signature_, span).into_box();
  }

  std::optional<Value> apply(ExecutionState&, std::span<const Value> args) const override {
    if (std::shared_ptr<SharedResult> shared = result_.lock()) {
      std::lock_guard<std::mutex> lock(shared->mutex);
      ++shared->result.rows;
      shared->result.data.insert(shared->result.data.end(), args.begin(), args.end());
    }
    return Value(0);
  }

 private:
  std::string name_;
  // The variables' sorts, then Unit.
  std::vector<SortPtr> signature_;
  std::weak_ptr<SharedResult> result_;
};

void sort_rows(QueryResult& result) {
  if (result.cols == 0 || result.rows < 2) return;
  const std::size_t cols = result.cols;
  std::vector<std::size_t> order(result.rows);
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto row = [&](std::size_t i) { return result.data.begin() + static_cast<std::ptrdiff_t>(i * cols); };
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::lexicographical_compare(row(a), row(a) + static_cast<std::ptrdiff_t>(cols), row(b),
                                        row(b) + static_cast<std::ptrdiff_t>(cols),
                                        [](Value x, Value y) { return x.raw() < y.raw(); });
  });
  std::vector<Value> sorted;
  sorted.reserve(result.data.size());
  for (std::size_t i : order) sorted.insert(sorted.end(), row(i), row(i) + static_cast<std::ptrdiff_t>(cols));
  result.data = std::move(sorted);
}

}  // namespace

EngineResult<QueryResult> query(EGraph& egraph, std::vector<std::pair<std::string, SortPtr>> vars,
                                std::vector<Fact> facts) {
  auto shared = std::make_shared<SharedResult>();
  shared->result.cols = vars.size();

  const std::string ruleset = egraph.symbol_gen().fresh("query_ruleset");
  CORVANE_TRY(add_ruleset(egraph, ruleset));

  const std::string collector = egraph.symbol_gen().fresh("rust_rule_prim");
  egraph.backend().new_panic(collector + "_panic");
  std::vector<SortPtr> signature;
  signature.reserve(vars.size() + 1);
  for (const auto& [name, sort] : vars) signature.push_back(sort);
  signature.push_back(egraph.type_info().get_sort_by_name("Unit"));
  egraph.add_primitive(std::make_shared<QueryCollector>(collector, std::move(signature), shared), std::nullopt);

  std::vector<Expr> args;
  args.reserve(vars.size());
  for (const auto& [name, sort] : vars) args.push_back(var(name));
  Rule rule;
  rule.span = Span::code();
  rule.head.push_back(Action::ExprNode{Span::code(), call(collector, std::move(args))});
  rule.body = std::move(facts);
  rule.name = egraph.symbol_gen().fresh("query");
  rule.ruleset = ruleset;
  std::vector<Command> add;
  add.push_back(Command::Rule{std::move(rule)});
  CORVANE_TRY(egraph.run_program(std::move(add)));
  CORVANE_TRY(run_ruleset(egraph, ruleset));

  // The set is the table's last entry, so erasing it keeps the others'
  // order.
  const auto it = egraph.rulesets().find(ruleset);
  if (it != egraph.rulesets().end()) {
    for (const auto& [name, entry] : std::as_const(it->second).rules()) egraph.backend().free_rule(entry.id);
    egraph.rulesets().erase(it);
  }
  // The run is over: nothing else holds the result now.
  QueryResult result = std::move(shared->result);
  sort_rows(result);
  return result;
}

}  // namespace sarvik::prelude
