// Rebuilding a problem: the envelope, the namespace and the constraints.
#include "corvane_protobuf/deserialize.h"

#include "corvane_ast/phase.h"
#include "corvane_ast/printer.h"
#include "corvane_model/constraint.h"
#include "corvane_model/zelqa_storable.h"
#include "corvane_protobuf/decode_message.h"
#include "corvane_protobuf/deserialize_expr.h"
#include "corvane_protobuf/deserialize_parameters.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/checked_set.h"
#include "corvane_typing/typing_context.h"

namespace corvane::protobuf {
// Named after the file: the sources of this directory are compiled in
// batches, where file-local names and using-directives would meet.
namespace deserialize_impl {

namespace s = schema;

// Rebuilds a model::Problem from decoded schema messages, one definition at a time.
// deserialize_message decodes the bytes, checks the version and hands the problem to
// decode_problem, which fills the namespace first, because the objective and the constraints are
// judged against it. The helpers return a Result and CORVANE_TRY passes a failure straight up, so
// the order of the checks decides which error is reported. One ReadBudget travels through all the
// reads, so the expressions draw on a single allowance.
DecodeError missing(std::string_view field, std::string_view message) {
  return DecodeError{dec::MissingField{field, message}};
}

// The readers below make no check of their own for clashing definitions: the insertion itself
// accepts or refuses, and its refusal becomes a decode error here.
Result<Unit, DecodeError> insert_result(Result<Unit, model::NamespaceErrorWithStack> r) {
  if (!r.ok()) return err(DecodeError::from_namespace_error(std::move(r).error()));
  return Unit{};
}

// Types the expression against the namespace as filled so far, so a named expression can use only
// definitions that stand before it in the message. What is stored is the typed expression, not the
// one read.
Result<Unit, DecodeError> read_named_expr(model::Namespace& ns, const s::NamedExpr& n, ReadBudget& budget) {
  if (!n.name) return err(missing("name", "Namespace.Parameter.NamedExpr"));
  if (!n.expr) return err(missing("expr", "Namespace.Parameter.NamedExpr"));
  ast::LExpr read = CORVANE_TRY(decode_expr(*n.expr, budget));
  ast::LExpr typed;
  {
    // The context is built from the namespace as it is now and ends with this block, before the
    // insertion below changes that namespace.
    typing::TypingContext ctx = model::typing_context_from_namespace(ns);
    auto inferred = ctx.infer(read);
    if (!inferred.ok()) return err(error_drop_call_stack(std::move(inferred).error()));
    typed = std::move(inferred).value();
  }
  // An absent flag counts as false, which also skips the storability check.
  const bool save = n.save_in_zelqa.value_or(false);
  // As a declaration refuses it: compiling would find nothing to store.
  if (save && !model::is_zelqa_storable(ast::TypedExpr(typed))) {
    return err(DecodeError::from_model_error(
        model::ModelError{model::me::NamedExprNotZelqaStorable{*n.name, ast::display(typing::type_of(typed))}}));
  }
  model::NamedExpr record{Symbol::intern(*n.name), std::move(typed), n.description, n.custom_latex, save};
  return insert_result(ns.insert_named_expr(ast::Located<model::NamedExpr>(std::move(record))));
}

// Tries the members of the oneof in turn. A parameter with no member set matches none of them and
// is reported as a missing `var`.
Result<Unit, DecodeError> read_parameter(model::Namespace& ns, const s::Parameter& p, ReadBudget& budget) {
  if (const auto* d = std::get_if<s::DecisionVar>(&p.var)) {
    model::DecisionVariable v = CORVANE_TRY(decode_decision_var(ns, *d, budget));
    return insert_result(ns.insert_decision_var(ast::Located<model::DecisionVariable>(std::move(v))));
  }
  if (const auto* ph = std::get_if<s::Placeholder>(&p.var)) {
    model::Placeholder v = CORVANE_TRY(decode_placeholder(ns, *ph, budget));
    return insert_result(ns.insert_placeholder(ast::Located<model::Placeholder>(std::move(v))));
  }
  if (const auto* n = std::get_if<s::NamedExpr>(&p.var)) return read_named_expr(ns, *n, budget);
  return err(missing("var", "Namespace.Parameter"));
}

Result<model::Namespace, DecodeError> read_namespace(const s::Namespace& in, ReadBudget& budget) {
  model::Namespace ns;
  // Labels go in before any parameter, so a parameter may refer to any label of the message, while
  // it sees only the parameters listed before it.
  for (const s::CategoryLabel& c : in.cat_labels) {
    if (!c.name) return err(missing("name", "CategoryLabelDef"));
    CORVANE_TRY(insert_result(ns.insert_category_label(model::CategoryLabel{Symbol::intern(*c.name), c.description, c.custom_latex})));
  }
  for (const s::Parameter& p : in.parameters) CORVANE_TRY(read_parameter(ns, p, budget));
  return ns;
}

constexpr std::string_view kConstraintSenses = "`Equal`, `LessThanEqual`, or `GreaterThanEqual`";

// Maps the wire code of a constraint's sense. Codes 2 to 4 are known comparisons that a constraint
// may not use, and are refused by name; an absent sense counts as 0 and is unspecified like any
// unknown code. So 5 gives Leq, 3 gives InvalidVariant with "LessThan", and 9 gives
// UnspecifiedVariant.
Result<ast::ComparisonOp, DecodeError> constraint_sense(const std::optional<std::int32_t>& sense) {
  auto invalid = [](std::string_view variant) {
    return err(DecodeError{dec::InvalidVariant{"Constraint.SimpleComparison.sense", variant, kConstraintSenses}});
  };
  switch (sense.value_or(0)) {
    case 1: return ast::ComparisonOp::Eql;
    case 2: return invalid("NotEqual");
    case 3: return invalid("LessThan");
    case 4: return invalid("GreaterThan");
    case 5: return ast::ComparisonOp::Leq;
    case 6: return ast::ComparisonOp::Geq;
    default: return err(DecodeError{dec::UnspecifiedVariant{"sense", "Constraint.SimpleComparison"}});
  }
}

// Reads one constraint against the problem's namespace, which must be complete by then. Each part
// is decoded before the next one is looked for: with a faulty domain and no body, the domain's
// error is the one reported.
Result<model::Constraint, DecodeError> read_constraint(const model::Problem& problem, const s::Constraint& c,
                                                        ReadBudget& budget) {
  if (!c.name) return err(missing("name", "Constraint"));
  if (const auto* family = std::get_if<s::ComparisonFamily>(&c.body)) {
    if (!family->domain) return err(missing("ComparisonFamily.domain", "Constraint"));
    ast::LExpr domain = CORVANE_TRY(decode_expr(*family->domain, budget));
    typing::TypingContext ctx = model::typing_context_from_namespace(problem.namespace_);
    // The domain is judged before the body is looked at.
    auto set = typing::SetExpression::infer(ctx, domain);
    if (!set.ok()) return err(error_drop_call_stack(std::move(set).error()));
    if (!family->body) return err(missing("ComparisonFamily.body", "Constraint"));
    ast::LExpr body = CORVANE_TRY(decode_expr(*family->body, budget));
    auto built = model::Constraint::family(ctx, *c.name, domain, body, c.description);
    if (!built.ok()) return err(error_drop_call_stack(std::move(built).error()));
    return std::move(built).value();
  }
  const auto* simple = std::get_if<s::SimpleComparison>(&c.body);
  if (!simple) return err(missing("body", "Constraint"));
  // The sense is judged before either side is decoded, so a wrong sense costs nothing from the
  // budget.
  const ast::ComparisonOp op = CORVANE_TRY(constraint_sense(simple->sense));
  if (!simple->left) return err(missing("SimpleComparison.left", "Constraint"));
  ast::LExpr left = CORVANE_TRY(decode_expr(*simple->left, budget));
  if (!simple->right) return err(missing("SimpleComparison.right", "Constraint"));
  ast::LExpr right = CORVANE_TRY(decode_expr(*simple->right, budget));
  // The comparison is assembled untyped and with empty metadata; single_constraint decides whether
  // it can stand as a constraint.
  ast::LExpr comparison(ast::Expr::make(ast::node::OverloadedComparison{
      ast::Comparison{ast::Located<ast::ComparisonOp>(op), std::move(left), std::move(right), ast::LaTeXMetadata()}}));
  auto built = problem.single_constraint(*c.name, comparison, c.description);
  if (!built.ok()) return err(lift_model_error(std::move(built).error()));
  return std::move(built).value();
}

}  // namespace deserialize_impl

Result<model::Problem, DecodeError> decode_problem(const schema::Problem& in, ReadBudget& budget) {
  using namespace deserialize_impl;
  // An empty optional differs from both numbers, so an absent sense is refused here too, and the
  // next line can dereference it.
  if (in.sense != 1 && in.sense != 2) return err(DecodeError{dec::UnspecifiedVariant{"sense", "Problem"}});
  const auto sense = *in.sense == 1 ? model::ProblemSense::Minimize : model::ProblemSense::Maximize;
  if (!in.name) return err(missing("name", "Problem"));
  if (!in.namespace_) return err(missing("namespace", "Problem"));
  model::Problem problem = model::Problem::create(*in.name, sense, in.description);
  // Must come before the objective and the constraints, whose names are looked up in this
  // namespace.
  problem.namespace_ = CORVANE_TRY(read_namespace(*in.namespace_, budget));
  if (!in.objective) return err(DecodeError{dec::NoObjectiveFunction{}});
  ast::LExpr objective = CORVANE_TRY(decode_expr(*in.objective, budget));
  auto set = problem.set_objective(objective);
  if (!set.ok()) return err(error_drop_call_stack(std::move(set).error()));
  // The entries in byte-wise order of their names, so that of several faulty
  // entries the same one is reported every time.
  for (const auto& [name, list] : in.constraints) {
    // Entries keep their order within the list, and the list joins the map only once all of them
    // were read. A name with an empty list still gets its entry.
    model::ConstraintList constraints;
    for (const s::Constraint& c : list.constraints) {
      constraints.emplace_back(CORVANE_TRY(read_constraint(problem, c, budget)));
    }
    problem.constraint_map.emplace(name, std::move(constraints));
  }
  return problem;
}

Result<model::Problem, DecodeError> deserialize_message(std::span<const std::uint8_t> bytes) {
  using namespace deserialize_impl;
  const std::optional<s::Message> message = decode_message(bytes);
  if (!message) return err(DecodeError{dec::InvalidProtobufMessage{}});
  // Checked before the problem is looked at, so an unsupported version is reported even when the
  // body is absent. Versions 1 and 2 pass; 0 and 3 are refused.
  if (message->version < kMinimumSchemaVersion || message->version > kMaximumSchemaVersion) {
    return err(DecodeError{
        dec::UnsupportedSchemaVersion{message->version, kMinimumSchemaVersion, kMaximumSchemaVersion}});
  }
  if (!message->problem) return err(DecodeError{dec::EmptyBody{}});
  // Sized by the whole input and created once; a budget per expression would let the total grow
  // with the number of expressions.
  ReadBudget budget(bytes.size());
  return decode_problem(*message->problem, budget);
}

}  // namespace corvane::protobuf
