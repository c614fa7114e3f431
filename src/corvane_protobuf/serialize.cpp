// The problem-level writer: parameters, types, keys, category labels and
// constraints into their messages, and the envelope.
#include "corvane_protobuf/serialize.h"

#include <functional>
#include <queue>
#include <vector>

#include "corvane_model/dependency_graph.h"
#include "corvane_protobuf/serialize_expr.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::protobuf {
// Named after the file: the sources of this directory are compiled in
// batches, where file-local names and using-directives would meet.
namespace serialize_impl {

namespace s = schema;
using model::DependencyGraph;

// Dependencies first; among the items whose dependencies are all written,
// the lowest graph index. Nothing when the graph has a cycle.
std::optional<std::vector<DependencyGraph::NodeIndex>> dependency_order(const DependencyGraph& g) {
  // An edge (from, to) means that `from` needs `to`. pending counts the unplaced dependencies of a
  // node, and dependents lists the nodes waiting for it. A repeated edge is counted twice and
  // listed twice, so the counts still reach zero.
  const std::size_t n = g.node_count();
  std::vector<std::uint32_t> pending(n, 0);
  std::vector<std::vector<DependencyGraph::NodeIndex>> dependents(n);
  for (const auto& [from, to] : g.edges()) {
    ++pending[from];
    dependents[to].push_back(from);
  }
  // std::greater makes this a min-heap, so the lowest ready index comes out first and the same
  // graph gives the same order each time. With nodes 0, 1, 2 and the edge (0, 2), nodes 1 and 2
  // start ready and the result is 1, 2, 0.
  std::priority_queue<DependencyGraph::NodeIndex, std::vector<DependencyGraph::NodeIndex>, std::greater<>> ready;
  for (DependencyGraph::NodeIndex i = 0; i < n; ++i) {
    if (pending[i] == 0) ready.push(i);
  }
  std::vector<DependencyGraph::NodeIndex> order;
  order.reserve(n);
  while (!ready.empty()) {
    const DependencyGraph::NodeIndex i = ready.top();
    ready.pop();
    order.push_back(i);
    for (DependencyGraph::NodeIndex d : dependents[i]) {
      if (--pending[d] == 0) ready.push(d);
    }
  }
  // Nodes on a cycle, and those that depend on one, keep a count above zero and are missing from
  // `order`. An edge from a node to itself counts as a cycle. An empty graph gives an empty order,
  // not nullopt.
  if (order.size() != n) return std::nullopt;
  return order;
}

s::CategoryLabelRef label_ref(Symbol name) { return s::CategoryLabelRef{name.to_string()}; }

// Recurses through tuple components, keeping their order and nesting. The lambdas spell out their
// return type because std::visit needs the same one from all of them.
Result<s::DataType, EncodeError> serialize_dtype(const model::PlaceholderDtype& d) {
  return std::visit(
      Overloaded{
          [](ast::ScalarKind k) -> Result<s::DataType, EncodeError> {
            // DataType.ScalarKind numbers Float first.
            switch (k) {
              // Mapped case by case, so these codes do not depend on the order of the model's
              // enumerators. The explicit std::int32_t selects the scalar alternative of the
              // variant. A value outside the enumeration falls through to the throw.
              case ast::ScalarKind::Float: return s::DataType{std::int32_t{1}};
              case ast::ScalarKind::Integer: return s::DataType{std::int32_t{2}};
              case ast::ScalarKind::Binary: return s::DataType{std::int32_t{3}};
              case ast::ScalarKind::Natural: return s::DataType{std::int32_t{4}};
            }
            throw InternalError("scalar kind out of range");
          },
          [](const model::PlaceholderDtype::RangeNat& r) -> Result<s::DataType, EncodeError> {
            return s::DataType{CORVANE_TRY(serialize_expr(r.bound.expr()))};
          },
          [](const model::PlaceholderDtype::CategoryLabel& c) -> Result<s::DataType, EncodeError> {
            return s::DataType{label_ref(c.name)};
          },
          [](const model::PlaceholderDtype::Tuple& t) -> Result<s::DataType, EncodeError> {
            s::DataTypeTuple out;
            for (const model::PlaceholderDtype& c : t.components) out.types.push_back(CORVANE_TRY(serialize_dtype(c)));
            return s::DataType{std::move(out)};
          },
      },
      d.v);
}

s::Variants variants_of(const ast::Variants& v) {
  s::Variants out;
  for (Symbol name : v) out.variants.push_back(name.to_string());
  return out;
}

// Total keys have no scalar or string case; those two are handled by serialize_key_element_type,
// for partial dictionaries.
Result<s::KeyType, EncodeError> serialize_total_key_type(const model::TotalKeyElement& e) {
  return std::visit(Overloaded{
                        [](const model::key::RangeNat& r) -> Result<s::KeyType, EncodeError> {
                          return s::KeyType{CORVANE_TRY(serialize_expr(r.bound.expr()))};
                        },
                        [](const model::key::Literal& l) -> Result<s::KeyType, EncodeError> {
                          return s::KeyType{variants_of(l.variants)};
                        },
                        [](const model::key::CategoryLabel& c) -> Result<s::KeyType, EncodeError> {
                          return s::KeyType{label_ref(c.name)};
                        },
                    },
                    e.v);
}

Result<s::KeyType, EncodeError> serialize_key_element_type(const model::PartialKeyElement& e) {
  return std::visit(Overloaded{
                        [](const model::key::Scalar& k) -> Result<s::KeyType, EncodeError> {
                          // Adding one turns enumerator value 0 into code 1. The code follows the
                          // numbering of the model's enumerators, so reordering them changes what
                          // is written.
                          return s::KeyType{s::KeyTypeScalar{static_cast<std::int32_t>(k.kind) + 1}};
                        },
                        [](const model::key::RangeNat& r) -> Result<s::KeyType, EncodeError> {
                          return s::KeyType{CORVANE_TRY(serialize_expr(r.bound.expr()))};
                        },
                        [](const model::key::String&) -> Result<s::KeyType, EncodeError> {
                          // The member's presence is what marks a string key; the encoder writes
                          // it even though the value is 0.
                          return s::KeyType{s::KeyTypeStr{0}};
                        },
                        [](const model::key::Literal& l) -> Result<s::KeyType, EncodeError> {
                          return s::KeyType{variants_of(l.variants)};
                        },
                        [](const model::key::CategoryLabel& c) -> Result<s::KeyType, EncodeError> {
                          return s::KeyType{label_ref(c.name)};
                        },
                    },
                    e.v);
}

// Serves total and partial dictionaries, which differ in the element type E and therefore in
// `convert`, the function that turns one element into a KeyType.
template <class E, class Convert>
Result<s::DictSpec, EncodeError> serialize_dict_spec(const model::DictKeySpecOf<E>& spec, Convert convert) {
  using Spec = model::DictKeySpecOf<E>;
  if (const auto* e = std::get_if<typename Spec::Expr>(&spec.v)) {
    // Only the key set is written; its key type follows from it on reading.
    return s::DictSpec{s::DictKeyExpr{CORVANE_TRY(serialize_expr(e->expr.inner.expr()))}};
  }
  const auto& key_type = std::get<typename Spec::Type>(spec.v).key_type;
  s::DictType out;
  // A single key type becomes a list of one entry, and a tuple gives one entry per element in
  // order, so a key of two elements gives two key_types.
  if (const auto* prim = std::get_if<typename model::KeyTypeOf<E>::Prim>(&key_type.v)) {
    out.key_types.push_back(CORVANE_TRY(convert(prim->element)));
  } else {
    for (const E& e : std::get<typename model::KeyTypeOf<E>::Tuple>(key_type.v).elements) {
      out.key_types.push_back(CORVANE_TRY(convert(e)));
    }
  }
  return s::DictSpec{std::move(out)};
}

Result<s::DictSpec, EncodeError> serialize_total_dict_spec(const model::TotalDictKeySpec& spec) {
  return serialize_dict_spec(spec, serialize_total_key_type);
}

Result<s::Placeholder, EncodeError> serialize_placeholder(const model::Placeholder& p) {
  s::Placeholder out;
  out.name = p.name.to_string();
  out.description = p.description;
  out.custom_latex = p.custom_latex;
  out.dtype = CORVANE_TRY(serialize_dtype(p.dtype));
  if (const auto* a = std::get_if<model::PlaceholderRepr::Array>(&p.repr.v)) {
    s::PlaceholderArrayRepr repr;
    repr.ndim = a->ndim.inner;
    // ndim is set whether or not a shape is given. Without a shape, shape_exprs stays empty; with
    // one it gets an entry for each axis, so a shape whose second axis is open still has its third
    // expression in third place.
    if (a->shape) {
      for (const model::PlaceholderShapeEntry& entry : a->shape->inner) {
        // An axis left to the data is the empty Expr.
        repr.shape_exprs.push_back(entry ? CORVANE_TRY(serialize_expr(entry->expr())) : s::Expr{});
      }
    }
    repr.jagged = a->jagged;
    out.repr = std::move(repr);
  } else if (const auto* t = std::get_if<model::PlaceholderRepr::TotalDict>(&p.repr.v)) {
    out.repr = s::TotalDict{CORVANE_TRY(serialize_total_dict_spec(t->spec))};
  } else {
    const auto& partial = std::get<model::PlaceholderRepr::PartialDict>(p.repr.v);
    out.repr = s::PartialDict{CORVANE_TRY(serialize_dict_spec(partial.spec, serialize_key_element_type))};
  }
  return out;
}

Result<s::DecisionVar, EncodeError> serialize_decision_var(const model::DecisionVariable& d) {
  s::DecisionVar out;
  out.name = d.name.to_string();
  out.description = d.description;
  out.custom_latex = d.custom_latex;
  // Enumerator value 0 is stored as 1. The encoder leaves out a kind of 0, so without the shift
  // that kind would look the same as an unset one.
  out.kind = static_cast<std::int32_t>(d.kind) + 1;
  if (const auto* a = std::get_if<model::DecisionVarRepr::Array>(&d.repr.v)) {
    s::DecisionVarArrayRepr repr;
    for (const model::StaticNaturalExpression& e : a->shape.inner) repr.shapes.push_back(CORVANE_TRY(serialize_expr(e.expr())));
    out.repr = std::move(repr);
  } else {
    out.repr = s::TotalDict{CORVANE_TRY(serialize_total_dict_spec(std::get<model::DecisionVarRepr::Dict>(d.repr.v).keys))};
  }
  // Both bounds are set for each variable converted here, although the schema lets them be absent.
  out.lower_bound = CORVANE_TRY(serialize_expr(d.lower_bound.expr()));
  out.upper_bound = CORVANE_TRY(serialize_expr(d.upper_bound.expr()));
  return out;
}

Result<s::NamedExpr, EncodeError> serialize_named_expr(const model::NamedExpr& e) {
  s::NamedExpr out;
  out.name = e.name.to_string();
  out.expr = CORVANE_TRY(serialize_expr(e.definition));
  out.description = e.description;
  out.custom_latex = e.custom_latex;
  out.save_in_zelqa = e.save_in_zelqa;
  return out;
}

// Looks the reference up in the namespace map for its kind. problem_to_schema builds the graph
// from this same namespace, so a failed lookup is a broken invariant and throws InternalError
// instead of returning an EncodeError.
Result<s::Parameter, EncodeError> serialize_parameter(const model::Namespace& ns, const model::ParameterRef& ref) {
  auto missing = [&] { return InternalError("no namespace entry for the dependency-graph node " + ref.name.to_string()); };
  switch (ref.kind) {
    case model::ParameterRef::Kind::DecisionVar: {
      auto found = ns.decision_vars().find(ref.name);
      if (found == ns.decision_vars().end()) throw missing();
      return s::Parameter{CORVANE_TRY(serialize_decision_var(found->second.inner))};
    }
    case model::ParameterRef::Kind::Placeholder: {
      auto found = ns.placeholders().find(ref.name);
      if (found == ns.placeholders().end()) throw missing();
      return s::Parameter{CORVANE_TRY(serialize_placeholder(found->second.inner))};
    }
    case model::ParameterRef::Kind::NamedExpr: {
      auto found = ns.named_exprs().find(ref.name);
      if (found == ns.named_exprs().end()) throw missing();
      return s::Parameter{CORVANE_TRY(serialize_named_expr(found->second.inner))};
    }
  }
  throw InternalError("dependency-graph node of an unknown kind");
}

// The codes 1, 5 and 6 are not consecutive, so the enumerator-plus-one rule used for the problem's
// own sense does not fit here.
std::int32_t sense_code(model::ConstraintSense sense) {
  switch (sense) {
    case model::ConstraintSense::Equal: return 1;
    case model::ConstraintSense::LessThanEq: return 5;
    case model::ConstraintSense::GreaterThanEq: return 6;
  }
  throw InternalError("constraint sense out of range");
}

Result<s::Constraint, EncodeError> serialize_constraint(const model::Constraint& c) {
  s::Constraint out;
  out.name = c.name;
  out.description = c.description;
  // A null from simple() is taken to mean a family, and the else branch then dereferences family()
  // on that ground.
  if (const model::SimpleComparison* simple = c.body.simple()) {
    s::SimpleComparison body;
    body.sense = sense_code(simple->sense.inner);
    body.left = CORVANE_TRY(serialize_expr(simple->left));
    body.right = CORVANE_TRY(serialize_expr(simple->right));
    out.body = std::move(body);
  } else {
    const model::ComparisonFamily& family = *c.body.family();
    s::ComparisonFamily body;
    body.domain = CORVANE_TRY(serialize_expr(family.domain.expr()));
    body.body = CORVANE_TRY(serialize_expr(family.body.function().expr()));
    out.body = std::move(body);
  }
  return out;
}

}  // namespace serialize_impl

Result<schema::Problem, EncodeError> problem_to_schema(const model::Problem& problem) {
  using namespace serialize_impl;
  s::Problem out;
  // The objective is converted first, so its failure is reported ahead of a dependency cycle, and
  // a cycle ahead of failures in parameters or constraints.
  out.objective = CORVANE_TRY(serialize_expr(problem.objective));
  const DependencyGraph graph = model::dependency_graph(problem.namespace_);
  const auto order = dependency_order(graph);
  if (!order) return err(EncodeError{enc::DependencyCycle{}});
  s::Namespace ns;
  ns.parameters.reserve(order->size());
  // Dependencies go out ahead of their users, so a reader taking the list in order has met a
  // parameter before the ones that need it.
  for (DependencyGraph::NodeIndex i : *order) {
    ns.parameters.push_back(CORVANE_TRY(serialize_parameter(problem.namespace_, graph.node(i))));
  }
  // Category labels take no part in the dependency order, as serialize_parameter handles decision
  // variables, placeholders and named expressions alone. They go into a list of their own, in the
  // namespace's iteration order.
  for (const auto& [name, label] : problem.namespace_.category_labels()) {
    ns.cat_labels.push_back(s::CategoryLabel{name.to_string(), label.description, label.custom_latex});
  }
  out.namespace_ = std::move(ns);
  for (const auto& [name, list] : problem.constraint_map) {
    s::ConstraintList converted;
    for (const auto& c : list) converted.constraints.push_back(CORVANE_TRY(serialize_constraint(c.inner)));
    // The target is a std::map, so the entries end up sorted by name whatever order constraint_map
    // has. emplace does not replace an entry already there. Constraints within a list keep their
    // order.
    out.constraints.emplace(name, std::move(converted));
  }
  out.name = problem.name;
  out.description = problem.description;
  out.sense = static_cast<std::int32_t>(problem.sense) + 1;
  return out;
}

Result<std::string, EncodeError> serialize_problem(const model::Problem& problem) {
  using namespace serialize_impl;
  s::Message message;
  message.version = kWrittenSchemaVersion;
  message.problem = CORVANE_TRY(problem_to_schema(problem));
  std::string out;
  // `out` is empty and the capacity is its max_size(), so the size check refuses nothing but a
  // message longer than a std::string can hold.
  CORVANE_TRY(encode_message(message, out, out.max_size()));
  return out;
}

}  // namespace corvane::protobuf
