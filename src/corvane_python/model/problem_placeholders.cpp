// The placeholder members of corvane.Problem: `placeholders`, and
// `used_placeholders`, the placeholders that the objective and the
// constraints depend on directly or through other definitions.
#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "corvane_ast/free_vars.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/raise_error.h"
#include "corvane_python/expressions/placeholder_class.h"
#include "corvane_python/model/problem_blocks.h"
#include "corvane_python/model/problem_class.h"
#include "corvane_python/stubs/problem_docs.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// One property returns a dict of the placeholders in the namespace, sorted by name; the other
// returns a list of those the model really needs. The second starts from the names in the
// constraints and the objective and follows each definition to the names it mentions, until no new
// name turns up. Both work with pointers into the namespace, so the shared borrow has to last
// until the Python objects are made.
PyObject* get_placeholders(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    const model::Problem& problem = problem_ref(self, holder);
    std::map<std::string, const ast::Located<model::Placeholder>*> sorted;
    for (const auto& [name, item] : problem.namespace_.placeholders()) sorted.emplace(name.to_string(), &item);
    PyRef dict = check(PyDict_New());
    for (const auto& [name, item] : sorted) {
      PyRef value = placeholder_object(*item);
      check_status(PyDict_SetItem(dict.get(), string_object(name).get(), value.get()));
    }
    return dict;
  });
}

// Breadth-first over the names reachable from the seeds, each name once.
class Reachable {
 public:
  void add(Symbol name) {
    // A name stays in `visited_` after it is popped, so it is never queued a second time. That
    // makes the walk end even if definitions refer to each other, and keeps duplicates out of the
    // result.
    if (visited_.insert(name.id()).second) queue_.push_back(name);
  }
  void add_all(const std::vector<Symbol>& names) {
    for (Symbol s : names) add(s);
  }
  void add_free_vars(const ast::Expr& e) {
    ast::FreeVarIter walk = ast::free_vars(e);
    while (auto item = walk.next()) add(item->name);
  }
  bool empty() const { return queue_.empty(); }
  // The queue must not be empty; the caller checks empty() first.
  Symbol pop() {
    Symbol s = queue_.front();
    queue_.pop_front();
    return s;
  }

 private:
  // Keyed by the symbol's id, so checking a name needs no string comparison.
  std::unordered_set<std::uint32_t> visited_;
  std::deque<Symbol> queue_;
};

// Example: the objective uses `e`, defined as `a * x`, and the placeholder `a` refers to the
// placeholder `N`. Popping `e` queues `a` and `x`; popping `a` records it and queues `N`; `x` is
// not recorded, being a decision variable; `N` is recorded last. The sort then gives `N`, `a`.
std::vector<const ast::Located<model::Placeholder>*> used_placeholders(const model::Problem& problem) {
  Reachable names;
  for (const auto& [name, list] : problem.constraint_map) {
    for (const auto& constraint : list) {
      if (const auto* simple = constraint.inner.body.simple()) {
        names.add_free_vars(simple->left.inner);
        names.add_free_vars(simple->right.inner);
      } else if (const auto* family = constraint.inner.body.family()) {
        // A family contributes the names in its domain as well as those in its body, so a
        // placeholder used only to set the range of the index also counts as used.
        names.add_free_vars(family->domain.expr().inner);
        names.add_free_vars(family->body.function().expr().inner);
      }
    }
  }
  names.add_free_vars(problem.objective.inner);
  const model::Namespace& ns = problem.namespace_;
  std::vector<const ast::Located<model::Placeholder>*> result;
  while (!names.empty()) {
    const Symbol name = names.pop();
    auto found = ns.type_of(name);
    // A reachable name that the namespace does not know stops the whole collection with an error;
    // no partial list is returned.
    if (!found) raise_with_traceback(found.error().error);
    switch (found->kind) {
      case model::NamespaceItemKind::DecisionVariable: {
        auto it = ns.decision_vars().find(name);
        if (it == ns.decision_vars().end()) {
          throw InternalError("the decision variable `" + name.to_string() +
                              "` disappeared from the namespace while collecting its dependencies");
        }
        // A decision variable is not part of the result, but its own definition may refer to
        // placeholders, so those references are followed too.
        names.add_all(model::referenced_exprs_of_item(it->second.inner));
        break;
      }
      case model::NamespaceItemKind::Placeholder: {
        auto it = ns.placeholders().find(name);
        if (it == ns.placeholders().end()) raise_with_traceback(ns.undefined_parameter(name));
        // The entry's address is stored, not a copy, so the namespace must stay unchanged while
        // the result is in use.
        result.push_back(&it->second);
        names.add_all(it->second.inner.referenced_exprs());
        break;
      }
      case model::NamespaceItemKind::NamedExpr: {
        auto it = ns.named_exprs().find(name);
        if (it == ns.named_exprs().end()) {
          throw InternalError("the named expression `" + name.to_string() +
                              "` disappeared from the namespace while collecting its dependencies");
        }
        names.add_free_vars(it->second.inner.definition.inner);
        break;
      }
      // Category labels end their branch of the walk: they are neither recorded nor followed.
      case model::NamespaceItemKind::CategoryLabel:
        break;
    }
  }
  // The walk finds placeholders in an order that depends on how expressions are written, so
  // sorting by name makes the list independent of it.
  std::stable_sort(result.begin(), result.end(), [](const auto* a, const auto* b) {
    return a->inner.name.str() < b->inner.name.str();
  });
  return result;
}

PyObject* get_used_placeholders(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    // The pointers in `used` refer into the borrowed problem, so `holder` has to outlive the loop
    // below.
    const auto used = used_placeholders(problem_ref(self, holder));
    PyRef list = check(PyList_New(static_cast<Py_ssize_t>(used.size())));
    for (std::size_t i = 0; i < used.size(); ++i) {
      // The list takes over the reference that release() gives up.
      PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), placeholder_object(*used[i]).release());
    }
    return list;
  });
}

PyGetSetDef getsets[] = {
    {"placeholders", &get_placeholders, nullptr, kProblemPlaceholdersDoc, nullptr},
    {"used_placeholders", &get_used_placeholders, nullptr, kProblemUsedPlaceholdersDoc, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

MethodBlock block{nullptr, getsets, nullptr};

}  // namespace

MethodBlock& problem_placeholders_block() { return block; }

}  // namespace corvane::python
