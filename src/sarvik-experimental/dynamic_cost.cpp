// with-dynamic-cost, set-cost and the cost-aware extract.
#include "sarvik-experimental/dynamic_cost.h"

#include <fmt/format.h>

#include <utility>

#include "sarvik/extraction/extract.h"
#include "support/log.h"

namespace sarvik::experimental {

namespace {

// Turns the cost syntax into ordinary commands and actions, and extracts with the costs they leave
// behind. The two macros run at parse time and only produce syntax: one adds table declarations,
// the other writes a table row. The extract command runs later on the e-graph, where it evaluates
// its arguments and hands a CostTableModel to the extractor. What ties the sides together is the
// table's name, derived from the constructor's name.
constexpr const char* kNoExtraction = "Unable to find any valid extraction (likely due to subsume or delete)";

// Both macros go through this function, so the table that set-cost writes is the one that was
// declared. For a constructor Add it gives cost_table_Add.
std::string cost_table_name(const std::string& constructor) { return "cost_table_" + constructor; }

Command cost_table(const Span& span, const std::string& constructor, std::vector<std::string> inputs) {
  Command::Function table;
  table.span = span;
  table.name = cost_table_name(constructor);
  table.schema = Schema{std::move(inputs), "i64"};
  return table;
}

void add_variant_tables(const Span& span, const std::vector<Variant>& variants, std::vector<Command>& tables) {
  for (const Variant& variant : variants) tables.push_back(cost_table(span, variant.name, variant.types));
}

}  // namespace

ParseResult<std::vector<Command>> WithDynamicCostMacro::parse(std::span<const Sexp> args, const Span& span,
                                                              Parser& parser) const {
  std::vector<Command> out;
  for (const Sexp& item : args) {
    std::vector<Command> commands = CORVANE_TRY(parser.parse_command(item));
    for (Command& command : commands) out.push_back(std::move(command));
  }
  // Collected apart from out, since appending to out while the loop below walks it would
  // invalidate the loop's iterators.
  std::vector<Command> tables;
  for (const Command& command : out) {
    if (command.is<Command::Datatype>()) {
      add_variant_tables(span, command.as<Command::Datatype>().variants, tables);
      continue;
    }
    if (command.is<Command::Datatypes>()) {
      for (const DatatypesEntry& entry : command.as<Command::Datatypes>().entries) {
        // An entry whose body is not a list of variants declares no constructors here and gets no
        // table.
        if (const auto* variants = std::get_if<std::vector<Variant>>(&entry.body)) {
          add_variant_tables(span, *variants, tables);
        }
      }
      continue;
    }
    if (command.is<Command::Constructor>()) {
      const Command::Constructor& constructor = command.as<Command::Constructor>();
      if (!constructor.unextractable) tables.push_back(cost_table(span, constructor.name, constructor.schema.input));
      continue;
    }
    // One command of another kind refuses the whole form, and the declarations parsed so far are
    // dropped with it.
    return parse_error(span, "Expect a datatype declaration");
  }
  // The tables come after all declarations because their inputs may name sorts that a later
  // declaration of the same form introduces.
  for (Command& table : tables) out.push_back(std::move(table));
  return out;
}

ParseResult<std::vector<Action>> SetCostMacro::parse(std::span<const Sexp> args, const Span& span,
                                                     Parser& parser) const {
  if (args.size() != 2) return parse_error(span, "usage: (set-cost (<table name> <expr>*) <expr>)");
  auto [head, items, lookup_span] = CORVANE_TRY(args[0].expect_call("table lookup"));
  std::vector<Expr> arguments;
  for (const Sexp& item : items) arguments.push_back(CORVANE_TRY(parser.parse_expr(item)));
  Expr cost = CORVANE_TRY(parser.parse_expr(args[1]));
  std::vector<Action> out;
  std::vector<Expr> vars;
  // The arguments are bound once and used twice, in the term and in the table key, so each is
  // evaluated a single time. With two arguments the result is two lets, the call and the set, in
  // that order.
  for (Expr& argument : arguments) {
    std::string var = parser.symbol_gen().fresh("set_cost_var");
    vars.push_back(Expr::var(span, var));
    out.push_back(Action::LetNode{span, std::move(var), std::move(argument)});
  }
  // Takes a copy of vars, which the set below still needs and then moves from.
  out.push_back(Action::ExprNode{span, Expr::call(lookup_span, head, vars)});
  out.push_back(Action::SetNode{span, cost_table_name(head), std::move(vars), std::move(cost)});
  return out;
}

// Evaluates the expression in the e-graph, so a count may be computed and need not be a literal.
// The sort is checked before unwrap reads the value as an integer, and the sign before the cast,
// which would turn -1 into a huge count.
EngineResult<std::size_t> eval_count(EGraph& egraph, const Expr& count) {
  auto [sort, value] = CORVANE_TRY(egraph.eval_expr(count));
  const SortPtr i64 = egraph.type_info().get_sort_by_name("i64");
  if (sort->name() != i64->name()) return corvane::err(Error(TypeError::mismatch(count, i64, sort)));
  const std::int64_t n = egraph.database().base_values().unwrap<std::int64_t>(value);
  if (n < 0) return corvane::err(Error(Error::ExtractError{"Cannot extract negative number of variants"}));
  return static_cast<std::size_t>(n);
}

EngineResult<std::optional<CommandOutput>> DynamicExtractCommand::update(EGraph& egraph, const std::vector<Expr>& args) {
  if (args.empty() || args.size() > 2) {
    return corvane::err(Error(Error::ExtractError{"usage: (extract <expr>) or (extract <expr> <count>)"}));
  }
  // The count first: a refused count changes nothing, not even by
  // inserting the term to extract.
  std::size_t count = 0;
  if (args.size() == 2) count = CORVANE_TRY(eval_count(egraph, args[1]));
  auto [sort, value] = CORVANE_TRY(egraph.eval_expr(args[0]));
  Extractor extractor = CORVANE_TRY(Extractor::compute_costs(egraph, std::vector<SortPtr>{sort},
                                                             std::make_unique<CostTableModel>(), ExtractionFilter{}));
  TermDag termdag;
  // An explicit count of 0 takes the same path as no count and gives the single cheapest term.
  if (count == 0) {
    const std::optional<CostedTerm> best = extract_best(extractor, egraph, termdag, value);
    if (!best) return corvane::err(Error(Error::ExtractError{kNoExtraction}));
    // Logged before the return moves termdag away, since the message still reads the term from it.
    corvane::log_lazy(corvane::LogLevel::Info, kSetCostLogTarget, [&] {
      return fmt::format("extracted with cost {}: {}", best->cost, termdag.to_string(best->term));
    });
    return std::optional<CommandOutput>(CommandOutput::ExtractBest{std::move(termdag), best->cost, best->term});
  }
  std::vector<TermId> terms;
  for (const CostedTerm& variant : extract_variants(extractor, egraph, termdag, value, count)) {
    terms.push_back(variant.term);
  }
  corvane::log(corvane::LogLevel::Info, kSetCostLogTarget, "extracted variants:");
  return std::optional<CommandOutput>(CommandOutput::ExtractVariants{std::move(termdag), std::move(terms)});
}

}  // namespace sarvik::experimental
