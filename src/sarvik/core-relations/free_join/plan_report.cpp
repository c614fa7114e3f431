// Plans in report form.
#include "sarvik/core-relations/free_join/plan_report.h"

#include <fmt/format.h>

#include "support/internal_error.h"

namespace sarvik {
namespace plan_report_detail {

// Looks names up in the rule's tables and holds references only, so the plan and the names must
// outlive it.
class Namer {
 public:
  Namer(const Plan& plan, const RuleNames& names) : plan_(plan), names_(names) {}

  std::string atom(AtomId a) const {
    // The lookup yields a pointer to a handle, so reaching the text takes two dereferences.
    if (const Name* n = names_.atoms.get(a)) return **n;
    return fmt::format("@R{}", a);
  }
  std::string var(Variable v) const {
    if (const Name* n = names_.vars.get(v)) return **n;
    return fmt::format("@x{}", v);
  }
  // The variable the atom holds in `col`.
  report::VarColumn at(AtomId a, ColumnId col) const {
    const Atom* found = plan_.atoms->get(a);
    if (found == nullptr) throw corvane::InternalError(fmt::format("{} is not an atom of the plan", a));
    // The planner builds its scans from columns that hold variables, so a miss here means the
    // stages and the atoms disagree.
    const Variable* v = found->column_to_var.get(col);
    if (v == nullptr) throw corvane::InternalError(fmt::format("{} of {} holds no variable", col, a));
    return {var(*v), static_cast<std::int64_t>(col.index())};
  }
  report::Scan scan(const ScanSpec& spec) const {
    report::Scan out{atom(spec.atom), {}};
    for (ColumnId c : spec.columns) out.columns.push_back(at(spec.atom, c));
    return out;
  }

 private:
  const Plan& plan_;
  const RuleNames& names_;
};

}  // namespace plan_report_detail

// Dereferences plan.stages and, through the namer, plan.atoms, so a plan whose stages are null
// must not be passed; start_report checks for that before calling.
report::Plan to_report(const Plan& plan, const RuleNames& names) {
  const plan_report_detail::Namer namer(plan, names);
  report::Plan out;
  const std::vector<JoinStage>& stages = *plan.stages;
  for (std::size_t i = 0; i < stages.size(); ++i) {
    report::Stage stage;
    if (const auto* s = std::get_if<Intersect>(&stages[i])) {
      report::Intersect r;
      for (const SingleScan& sc : s->scans) r.scans.push_back({namer.atom(sc.atom), namer.at(sc.atom, sc.column)});
      stage = std::move(r);
    } else {
      const auto& f = std::get<FusedIntersect>(stages[i]);
      report::FusedIntersect r{namer.scan(f.cover), {}};
      // The key is dropped, as are the constraints of each scan: the report shows only atoms and
      // their columns.
      for (const auto& [spec, key] : f.to_intersect) r.to_intersect.push_back(namer.scan(spec));
      stage = std::move(r);
    }
    std::vector<std::uint64_t> next;
    // Three stages give the next lists {1}, {2} and {}: the last stage has no successor.
    if (i + 1 < stages.size()) next.push_back(i + 1);
    out.stages.emplace_back(std::move(stage), std::nullopt, std::move(next));
  }
  return out;
}

std::string describe_plan(const Plan& plan, const RuleNames& names) { return report::debug(to_report(plan, names)); }

}  // namespace sarvik
