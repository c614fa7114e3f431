// The shared pieces of the container sorts.
#include "sarvik/sort/container_sort.h"

namespace sarvik {

// Gives container sorts their common tools: access to the container store, registration of
// primitives written as closures, and checks of the sort arguments in a declaration.
ContainerValues& state_containers(ExecutionState& state) {
  Database* db = state.database();
  if (db == nullptr) throw corvane::InternalError("a primitive needs a state over a database");
  return db->container_values();
}

void add_closure_primitive(FrontEndHost& host, std::string name, std::vector<SortPtr> signature,
                           ClosurePrimitive::Body body) {
  // The last sort is the result, so three sorts mean two arguments and the signature must not be
  // empty. The count is taken before the signature is moved away.
  const std::size_t arity = signature.size() - 1;
  ConstraintFactory constraint = simple_constraint(name, std::move(signature));
  // The wrapper checks the argument count first, so body can index args up to arity.
  auto checked = [arity, body = std::move(body)](ExecutionState& state, std::span<const Value> args) {
    primitive_templates_detail::expect_arity(args, arity);
    return body(state, args);
  };
  host.add_primitive(std::make_shared<ClosurePrimitive>(std::move(name), std::move(constraint), std::move(checked)),
                     std::nullopt);
}

// Only a bare name can denote a sort; other expressions and unknown names both give UndefinedSort.
corvane::Result<SortPtr, TypeError> argument_sort(const TypeInfo& type_info, const Expr& arg) {
  if (!arg.is_var()) return corvane::err(TypeError::named(TypeError::Kind::UndefinedSort, arg.to_string(), arg.span()));
  SortPtr sort = type_info.get_sort_by_name(arg.as_var().var);
  if (!sort) return corvane::err(TypeError::named(TypeError::Kind::UndefinedSort, arg.as_var().var, arg.span()));
  return sort;
}

corvane::Result<SortPtr, TypeError> single_element_sort(const TypeInfo& type_info, const char* presort,
                                                        const std::vector<Expr>& args) {
  if (args.size() != 1) {
    // Without arguments there is no position to point at, so a default span is used.
    const Span span = args.empty() ? Span() : args.front().span();
    return corvane::err(TypeError::arity(Expr::call(span, presort, args), 1));
  }
  return argument_sort(type_info, args.front());
}

}  // namespace sarvik
