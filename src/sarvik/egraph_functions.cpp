// Function declarations: a checked declaration becomes a bridge table with
// its merge and its default for missing rows, recorded in `functions`.
#include <string>
#include <utility>
#include <vector>

#include "sarvik/egraph.h"
#include "sarvik/sarvik-bridge/base_value_constant.h"
#include "support/internal_error.h"

namespace sarvik {

namespace {

using sarvik_bridge::BackendEGraph;
using sarvik_bridge::ColumnTy;
using sarvik_bridge::LiteralValue;
using sarvik_bridge::MergeFn;

// Registers a checked function declaration as a backend table and records it under its name. The
// declaration's sort names are resolved first, then its merge expression is translated into a
// bridge merge tree, and both go into the table's configuration. Sort errors and unbound merge
// variables return before the table is added. The merge finds the functions it calls in the same
// map that a declaration enters last, so those must be declared earlier.
ColumnTy column_of(const Sort& sort, const BackendEGraph& backend) {
  const ColumnType column = sort.column_type(backend.database().base_values());
  if (column.kind() == ColumnType::Kind::Id) return ColumnTy::id();
  return ColumnTy::base(column.base_id());
}

// Unit carries no data, so it leaves the switch and becomes the empty monostate.
LiteralValue literal_value(const Literal& lit) {
  switch (lit.kind()) {
    case Literal::Kind::Int:
      return lit.as_int();
    case Literal::Kind::Float:
      return OrderedDouble(lit.as_float());
    case Literal::Kind::String:
      return lit.as_string();
    case Literal::Kind::Bool:
      return lit.as_bool();
    case Literal::Kind::Unit:
      break;
  }
  return std::monostate{};
}

// The merge expression over old and new as a bridge merge tree. Built
// bottom-up on an explicit stack, so a merge nested 10^6 deep translates.
EngineResult<MergeFn> translate_merge(const ResolvedExpr& root, EGraph& egraph) {
  struct Frame {
    const ResolvedExpr* expr;
    std::size_t done = 0;
  };
  // A call's frame stays on the stack until its arguments are done, and each finished expression
  // leaves one entry in `results`. For (f old (g new)) that list grows to old, then old and new; g
  // replaces new with its own node, and f folds both into one.
  std::vector<Frame> stack{{&root}};
  std::vector<MergeFn> results;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const ResolvedExpr& expr = *frame.expr;
    if (expr.is_var()) {
      const std::string& name = expr.as_var().var.name;
      if (name == "old") {
        results.push_back(MergeFn::old());
      } else if (name == "new") {
        results.push_back(MergeFn::new_val());
      } else {
        return corvane::err(Error(TypeError::named(TypeError::Kind::Unbound, name, expr.span())));
      }
      stack.pop_back();
      continue;
    }
    if (expr.is_lit()) {
      const auto entry = sarvik_bridge::base_value_constant(egraph.backend(), literal_value(expr.as_lit().lit));
      results.push_back(MergeFn::constant(entry.val));
      stack.pop_back();
      continue;
    }
    const auto& call = expr.as_call();
    if (frame.done < call.args.size()) {
      // `done` advances before the push, since growing the stack may move the frames and leave
      // `frame` dangling. Nothing may use `frame` after the push.
      const ResolvedExpr* next = &call.args[frame.done++];
      stack.push_back({next});
      continue;
    }
    // The call's arguments are the last entries of `results`, already in source order. They are
    // moved out, and the emptied entries are cut off before the call's own node is pushed. A call
    // without arguments takes none.
    std::vector<MergeFn> args(std::make_move_iterator(results.end() - call.args.size()),
                              std::make_move_iterator(results.end()));
    results.resize(results.size() - call.args.size());
    if (call.head.is_primitive()) {
      results.push_back(MergeFn::primitive(call.head.as_primitive().prim_with_id.id, std::move(args)));
    } else {
      const auto it = egraph.functions().find(call.head.as_func().name);
      if (it == egraph.functions().end()) {
        throw corvane::InternalError("merge expression calls an undeclared function: " + call.head.as_func().name);
      }
      results.push_back(MergeFn::function(it->second.backend_id, std::move(args)));
    }
    stack.pop_back();
  }
  return std::move(results.back());
}

}  // namespace

EngineResult<corvane::Unit> EGraph::declare_function(const ResolvedFunctionDecl& decl) {
  ResolvedSchema schema;
  for (const std::string& name : decl.schema.input) {
    SortPtr sort = type_info_.get_sort_by_name(name);
    if (!sort) return corvane::err(Error(TypeError::named(TypeError::Kind::UndefinedSort, name, decl.span)));
    schema.input.push_back(std::move(sort));
  }
  schema.output = type_info_.get_sort_by_name(decl.schema.output);
  if (!schema.output) return corvane::err(Error(TypeError::named(TypeError::Kind::UndefinedSort, decl.schema.output, decl.span)));

  const bool constructor = decl.subtype == DeclSubtype::Constructor;
  // A constructor unites the ids of conflicting rows, and a merge given in its declaration is not
  // read. Any other function without a merge requires equal values.
  MergeFn merge = constructor ? MergeFn::union_id() : MergeFn::assert_eq();
  if (!constructor && decl.merge) merge = CORVANE_TRY(translate_merge(*decl.merge, *this));

  sarvik_bridge::FunctionConfig config;
  for (const SortPtr& sort : schema.input) config.schema.push_back(column_of(*sort, backend_));
  // The output is the last column, after the inputs in order: two inputs give a table of three
  // columns.
  config.schema.push_back(column_of(*schema.output, backend_));
  config.name = decl.name;
  config.default_val = constructor ? sarvik_bridge::FunctionDefault::fresh_id() : sarvik_bridge::FunctionDefault::fail();
  config.merge = std::move(merge);
  config.can_subsume = constructor;

  // Checked before add_table, so a repeated name throws without leaving a second table in the
  // backend.
  if (functions_.contains(decl.name)) {
    throw corvane::InternalError("Typechecking should have caught function already bound: " + decl.name);
  }
  const sarvik_bridge::FunctionId backend_id = backend_.add_table(std::move(config));
  functions_.insert({decl.name, Function{decl, std::move(schema), backend_id, constructor}});
  return corvane::Unit{};
}

}  // namespace sarvik
