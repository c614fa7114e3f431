// The command a desugared command mirrors.
#include "sarvik/desugared_command.h"

#include "support/overloaded.h"

namespace sarvik {

namespace {

// Turns a desugared command back into the surface command of the same shape, field by field.
// to_command is the entry point: it peels the outer fails off in a loop, passes what remains to
// desugared_mirror, then puts the fails back on. desugared_mirror therefore sees only the
// innermost command, and that order has to stay, since its own fail branch does not build a Fail.
Command desugared_mirror(const DesugaredCommand& command) {
  using D = DesugaredCommand;
  using C = Command;
  // Each lambda names C as its return type because std::visit needs one common result type. An
  // alternative without a lambda here does not compile.
  return std::visit(
      corvane::Overloaded{
          [](const D::Sort& c) -> C { return C::Sort{c.span, c.name, c.presort, c.uf, c.proof_func, c.unionable}; },
          [](const D::Function& c) -> C {
            // Constructors and functions share one declaration type here and part ways on the
            // subtype: cost, term_constructor and unextractable go only to a Constructor, merge
            // only to a Function.
            const FunctionDecl& d = c.decl;
            if (d.subtype == DeclSubtype::Constructor) {
              return C::Constructor{d.span,          d.name,           d.schema,         d.cost, d.term_constructor,
                                    d.unextractable, d.internal_hidden, d.internal_let};
            }
            return C::Function{d.span, d.name, d.schema, d.merge, d.internal_hidden, d.internal_let};
          },
          [](const D::AddRuleset& c) -> C { return C::AddRuleset{c.span, c.name}; },
          [](const D::UnstableCombinedRuleset& c) -> C { return C::UnstableCombinedRuleset{c.span, c.name, c.members}; },
          [](const D::Rule& c) -> C { return C::Rule{Rule{c.span, c.head, c.body, c.name, c.ruleset}}; },
          [](const D::Action_& c) -> C { return C::Action{c.action}; },
          [](const D::Extract& c) -> C { return C::Extract{c.span, c.expr, c.variants}; },
          [](const D::RunSchedule& c) -> C { return C::RunSchedule{c.schedule}; },
          [](const D::PrintOverallStatistics& c) -> C { return C::PrintOverallStatistics{c.span, c.file}; },
          [](const D::Check& c) -> C { return C::Check{c.span, c.facts}; },
          [](const D::PrintFunction& c) -> C { return C::PrintFunction{c.span, c.table, c.rows, c.file, c.mode}; },
          [](const D::ProveExists& c) -> C { return C::ProveExists{c.span, c.constructor}; },
          [](const D::PrintSize& c) -> C { return C::PrintSize{c.span, c.table}; },
          [](const D::Output& c) -> C { return C::Output{c.span, c.file, c.exprs}; },
          [](const D::Push& c) -> C { return C::Push{c.count}; },
          [](const D::Pop& c) -> C { return C::Pop{c.span, c.count}; },
          // Chains of fail are handled by the caller.
          [](const D::Fail& c) -> C { return C::Pop{c.span, 0}; },
          [](const D::Input& c) -> C { return C::Input{c.span, c.table, c.file}; },
          [](const D::UserDefined& c) -> C { return C::UserDefined{c.span, c.name, c.args}; },
      },
      command.node());
}

}  // namespace

Command to_command(const DesugaredCommand& command) {
  // Spans of the peeled fails, outermost first.
  std::vector<Span> fails;
  // Points into the caller's command, so nothing is copied while peeling.
  const DesugaredCommand* inner = &command;
  while (inner->is<DesugaredCommand::Fail>()) {
    fails.push_back(inner->as<DesugaredCommand::Fail>().span);
    inner = &*inner->as<DesugaredCommand::Fail>().command;
  }
  Command built = desugared_mirror(*inner);
  // Walks the spans backwards so that the innermost fail is wrapped first. For a fail at s1 around
  // a fail at s2 around a check, fails is [s1, s2]: the check is wrapped with s2, then with s1,
  // which restores the nesting.
  for (auto it = fails.rbegin(); it != fails.rend(); ++it) built = Command::Fail{*it, Box<Command>(std::move(built))};
  return built;
}

}  // namespace sarvik
