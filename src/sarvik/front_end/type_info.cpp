// Lookups of the type registry and the sorts of literals and expressions.
#include "sarvik/front_end/type_info.h"

#include "support/internal_error.h"

namespace sarvik {

// Keeps the name tables that checking consults and answers what sort a literal or resolved
// expression has. Adding a sort or presort checks for the name before touching a table, so a
// refused call leaves the registry as it was. Lookups by name report a miss as null, and the
// pointers to table entries are borrowed from the registry. Literal sorts are found by name, so
// the built-in sorts must be registered before literal_sort is called.
corvane::Result<corvane::Unit, TypeError> TypeInfo::add_sort(SortPtr sort, const Span& span) {
  std::string name = sort->name();
  if (sorts_.contains(name)) return corvane::err(TypeError::named(TypeError::Kind::SortAlreadyBound, name, span));
  sorts_.emplace(std::move(name), std::move(sort));
  return corvane::Unit{};
}

corvane::Result<corvane::Unit, TypeError> TypeInfo::add_presort(const std::string& name,
                                                                PresortConstructor constructor,
                                                                std::span<const std::string_view> reserved_names,
                                                                const Span& span) {
  // Checked against the presorts only; a plain sort of the same name does not stop the entry.
  if (presorts_.contains(name)) return corvane::err(TypeError::named(TypeError::Kind::SortAlreadyBound, name, span));
  presorts_.emplace(name, std::move(constructor));
  // The names form a set, so one that is already reserved is simply kept once.
  for (std::string_view reserved : reserved_names) reserved_primitives_.emplace(reserved);
  return corvane::Unit{};
}

void TypeInfo::add_primitive(PrimitiveEntry entry) {
  // The name is copied out before the entry is moved. Primitives of one name collect in one list,
  // so adding a second overloads the first instead of replacing it.
  std::string name = entry.primitive->name();
  primitives_[std::move(name)].push_back(std::move(entry));
}

const PresortConstructor* TypeInfo::get_presort(const std::string& name) const {
  auto it = presorts_.find(name);
  return it == presorts_.end() ? nullptr : &it->second;
}

const std::vector<PrimitiveEntry>* TypeInfo::get_prims(const std::string& name) const {
  auto it = primitives_.find(name);
  return it == primitives_.end() ? nullptr : &it->second;
}

bool TypeInfo::is_primitive(const std::string& name) const {
  return primitives_.contains(name) || reserved_primitives_.contains(name);
}

bool TypeInfo::is_unionable(const Sort& sort) const {
  return sort.is_eq_sort() && !non_unionable_sorts_.contains(sort.name());
}

SortPtr TypeInfo::get_sort_by_value_type(std::type_index value_type, std::string_view type_name) const {
  SortPtr found;
  std::size_t count = 0;
  // Runs through all sorts without stopping at the first match, since a second match has to be
  // noticed: two sorts with the same value type give a count of 2 and the throw below. Sorts that
  // report no value type are passed over.
  for (const auto& [name, sort] : sorts_) {
    auto type = sort->value_type();
    if (type && *type == value_type) {
      found = sort;
      ++count;
    }
  }
  if (count != 1) throw corvane::InternalError("Expected exactly one sort for type " + std::string(type_name));
  return found;
}

SortPtr TypeInfo::get_sort_by_name(const std::string& name) const {
  auto it = sorts_.find(name);
  return it == sorts_.end() ? nullptr : it->second;
}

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
  SortPtr sort = type_info.get_sort_by_name(name);
  if (!sort) throw corvane::InternalError(std::string("the built-in sort ") + name + " is not registered");
  return sort;
}

SortPtr output_sort(const TypeInfo& type_info, const ResolvedExpr& expr) {
  switch (expr.kind()) {
    case ResolvedExpr::Kind::Lit:
      return literal_sort(type_info, expr.as_lit().lit);
    case ResolvedExpr::Kind::Var:
      return expr.as_var().var.sort;
    case ResolvedExpr::Kind::Call:
      return expr.as_call().head.output_sort();
  }
  // Reached only for a kind outside the enumeration.
  return nullptr;
}

}  // namespace sarvik
