// The optional e-graph type, sort "OptionalType": (OptionalType_none ) or
// (OptionalType_some t). The type's codec is a parameter, so each universe
// reads its own type terms; every malformed term, a known head with the
// wrong count included, is UnexpectedTerm "Option<CVType>" over the whole
// term, and the inner type's error passes through unchanged.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "corvane_sarvik/declare_types.h"
#include "corvane_sarvik/term/term.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/driver/prelude.h"

namespace corvane::sarvik_conversion {

// "OptionalType_none" () and, only if that succeeds, "OptionalType_some"
// ("Type"), both to "OptionalType"; a refusal is SarvikError.
DeclareResult declare_optional_type_constructors(sarvik::EGraph& egraph);

template <class T, class TypeCodec = Term<T>>
struct OptionalTypeTerm {
  static std::string sort_name() { return "OptionalType"; }

  static sarvik::Expr to_expr(const std::optional<T>& value) {
    if (!value) return sarvik::prelude::call("OptionalType_none", {});
    std::vector<sarvik::Expr> args;
    args.push_back(TypeCodec::to_expr(*value));
    return sarvik::prelude::call("OptionalType_some", std::move(args));
  }

  static ConversionResult<std::optional<T>> from_term(const sarvik::TermDag& dag, sarvik::TermId id) {
    const sarvik::Term& term = dag.get(id);
    if (term.kind() == sarvik::Term::Kind::App) {
      if (term.name() == "OptionalType_none" && term.children().empty()) return std::optional<T>();
      if (term.name() == "OptionalType_some" && term.children().size() == 1) {
        return std::optional<T>(CORVANE_TRY(TypeCodec::from_term(dag, term.children()[0])));
      }
    }
    return corvane::err(unexpected("Option<CVType>", dag, id));
  }
};

}  // namespace corvane::sarvik_conversion
