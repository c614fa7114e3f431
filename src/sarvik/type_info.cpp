// Lookups of the type registry and the sorts of literals and expressions.
#include "sarvik/type_info.h"

#include "support/internal_error.h"

namespace sarvik {

// Key and value come from the same sort, so an entry's key is the name its sort gives itself. On a
// duplicate the earlier entry stays.
bool TypeInfo::add_sort(SortPtr sort) {
  std::string name = sort->name();
  return sorts_.emplace(std::move(name), std::move(sort)).second;
}

SortPtr TypeInfo::get_sort_by_name(const std::string& name) const {
  auto it = sorts_.find(name);
  return it == sorts_.end() ? nullptr : it->second;
}

// The pointer leads into the table's own entry, not to a copy, so don't hold it across changes
// made through func_types().
const FuncType* TypeInfo::get_func_type(const std::string& name) const {
  auto it = func_types_.find(name);
  return it == func_types_.end() ? nullptr : &it->second;
}

SortPtr literal_sort(const TypeInfo& type_info, const Literal& literal) {
  const char* name = "Unit";
  switch (literal.kind()) {
    case Literal::Kind::Int: name = "i64"; break;
    case Literal::Kind::Float: name = "f64"; break;
    case Literal::Kind::String: name = "String"; break;
    case Literal::Kind::Bool: name = "bool"; break;
    case Literal::Kind::Unit: name = "Unit"; break;
  }
  // Callers get a non-null sort or an exception, so the built-in sorts must be registered before
  // any literal is asked about.
  SortPtr sort = type_info.get_sort_by_name(name);
  if (!sort) throw corvane::InternalError(std::string("the built-in sort ") + name + " is not registered");
  return sort;
}

// Only the top node is read: a call's sort comes from its resolved head, without visiting its
// arguments.
SortPtr output_sort(const TypeInfo& type_info, const ResolvedExpr& expr) {
  switch (expr.kind()) {
    case ResolvedExpr::Kind::Lit:
      return literal_sort(type_info, expr.as_lit().lit);
    case ResolvedExpr::Kind::Var:
      return expr.as_var().var.sort;
    case ResolvedExpr::Kind::Call:
      return expr.as_call().head.output_sort();
  }
  return nullptr;
}

}  // namespace sarvik
