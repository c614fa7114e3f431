// The function sort, its two primitives and the application of function
// values. Every primitive copies what it reads out of the registry before
// it applies a target or registers a result, so a target that reads or
// registers containers never waits on a guard held here.
#include "sarvik/sort/fn.h"

#include <fmt/format.h>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/containers/container_primitives.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/front_end/front_end_host.h"
#include "sarvik/front_end/termdag.h"
#include "sarvik/front_end/type_constraint.h"
#include "sarvik/sort/container_sort.h"
#include "sarvik/sort/multiset_fn.h"
#include "sarvik/sort/vec_map.h"

namespace sarvik {

// Builds function values and applies them. Running "unstable-fn" unwraps a ResolvedFunction,
// stores the leading arguments with a CapturedTarget in FunctionContents and registers that as a
// container value. "unstable-app" copies the contents back out and apply_function_value sends the
// captured arguments plus the new ones to an external function or a table lookup. Each run of
// "unstable-fn" also adds its captured sorts to a mutex-guarded list on the sort, which
// inner_sorts reports. Declarations go through one parser, declare_function_sort, whose outcome
// malformed_declaration and make_sort each read in part.
void FunctionTarget::hash_into(ValueHasher& h) const {
  if (is_table()) {
    h.add(0);
    h.add(table_action().hash());
    return;
  }
  h.add(1);
  h.add(external_id().raw());
}

// The two accessors read a variant, so is_table has to be asked before either is called; the wrong
// one would throw std::bad_variant_access.
std::string FunctionTarget::debug_string() const {
  if (is_table()) return "Lookup(" + table_action().debug() + ")";
  return fmt::format("Prim(ExternalFunctionId({}))", external_id().raw());
}

// The sizes are compared before the loop because it indexes both lists with one counter. Order
// counts: captured sorts [A, B] and [B, A] are different functions.
bool operator==(const ResolvedFunction& a, const ResolvedFunction& b) {
  if (!(a.id == b.id) || a.partial_arcsorts.size() != b.partial_arcsorts.size()) return false;
  for (std::size_t i = 0; i < a.partial_arcsorts.size(); ++i) {
    if (!same_sort(a.partial_arcsorts[i], b.partial_arcsorts[i])) return false;
  }
  return true;
}

std::string ResolvedFunction::debug_string() const {
  std::string sorts;
  for (const SortPtr& s : partial_arcsorts) {
    if (!sorts.empty()) sorts += ", ";
    sorts += s->name();
  }
  return "ResolvedFunction { id: " + id.debug_string() + ", partial_arcsorts: [" + sorts + "], name: \"" + name +
         "\" }";
}

// Interning needs equal values to hash alike, so this feeds in just what operator== compares: the
// target and the captured sorts, by name. Adding the function's own name here would give equal
// values different hashes.
std::uint64_t InternTraits<ResolvedFunction>::hash(const ResolvedFunction& f) {
  ValueHasher h;
  f.id.hash_into(h);
  for (const SortPtr& s : f.partial_arcsorts) h.add_str(s->name());
  return h.finish();
}

// The pointer form of dynamic_cast yields null for another kind of AppliedFunction, which then
// compares unequal instead of throwing. The argument sorts stay out of it, in step with hash_into.
bool CapturedTarget::equals(const AppliedFunction& other) const {
  const auto* o = dynamic_cast<const CapturedTarget*>(&other);
  return o != nullptr && o->target_ == target_;
}

namespace {

// An empty function pointer and a foreign AppliedFunction both end up as null after the cast, so
// one test covers both. The reference returned points into the object that fn.function owns, so fn
// must outlive its use.
const CapturedTarget& captured_target(const FunctionContents& fn) {
  const auto* target = dynamic_cast<const CapturedTarget*>(fn.function.get());
  if (target == nullptr) throw corvane::InternalError("a function value without a target");
  return *target;
}

}  // namespace

// Captured arguments come first because they are the function's leading parameters. With 7
// captured and 8, 9 passed, the target receives 7, 8, 9 as its arguments or table key.
std::optional<Value> apply_function_value(const FunctionContents& fn, ExecutionState& state,
                                          std::span<const Value> args) {
  std::vector<Value> full;
  full.reserve(fn.args.size() + args.size());
  for (const CapturedArg& arg : fn.args) full.push_back(arg.value);
  full.insert(full.end(), args.begin(), args.end());
  const FunctionTarget& target = captured_target(fn).target();
  if (!target.is_table()) return state.call_external_func(target.external_id(), full);
  return target.table_action().lookup_or_default(state, full);
}

// Returns by value on purpose: the temporary reference into the registry ends with this statement,
// so the caller holds no guard while it runs the target.
FunctionContents function_value_of(ExecutionState& state, Value v) {
  return *contents_of<FunctionContents>(state_containers(state), v, "a function-value primitive");
}

// Returns a copy made under the lock, since a running "unstable-fn" may append to the list and
// move its storage. Two calls can therefore give different lists.
std::vector<SortPtr> FunctionSort::inner_sorts() const {
  std::lock_guard<std::mutex> lock(partial_arcsorts_->mutex);
  return partial_arcsorts_->sorts;
}

// Const because the list sits behind a shared pointer, and callers hold the sort as const.
void FunctionSort::note_partial_arcsorts(const std::vector<SortPtr>& sorts) const {
  if (sorts.empty()) return;
  std::lock_guard<std::mutex> lock(partial_arcsorts_->mutex);
  std::vector<SortPtr>& seen = partial_arcsorts_->sorts;
  for (const SortPtr& s : sorts) {
    bool known = false;
    // The search runs over the list as it grows, so duplicates within one call are dropped as
    // well: with A already seen, noting B, A, B leaves A, B.
    for (const SortPtr& t : seen) known = known || same_sort(s, t);
    if (!known) seen.push_back(s);
  }
}

// Without a backend there is nowhere to store values, so nothing is registered. Otherwise two
// types are needed: the contents of function values, and the ResolvedFunction that "unstable-fn"
// unwraps from its first argument.
void FunctionSort::register_backend_type(FrontEndHost& host) const {
  Database* db = host.backend_database();
  std::optional<ContainerBackendIds> ids = host.container_backend_ids();
  if (db == nullptr || !ids) return;
  db->container_values().register_container_type<FunctionContents>(
      ids->id_counter, container_merge(ids->timestamp_counter, ids->union_find));
  db->base_values().register_type<ResolvedFunction>();
}

bool FunctionSort::contains_eq_sort() const {
  for (const SortPtr& input : inputs_) {
    if (input->is_eq_sort() || input->contains_eq_sort()) return true;
  }
  return false;
}

std::string FunctionSort::value_head_name(const ContainerValues& containers, Value v) const {
  return contents_of<FunctionContents>(containers, v, "value_head_name")->name;
}

void FunctionSort::for_each_inner_value(const ContainerValues& containers, Value v, InnerValueVisitor visit) const {
  // This reference is kept for the whole walk: both the sorts and the values visited live inside
  // the contents it holds.
  ContainerRef<FunctionContents> fn = contents_of<FunctionContents>(containers, v, "inner_values");
  const std::vector<SortPtr>& sorts = captured_target(*fn).arg_sorts();
  // Sort i belongs to captured argument i, so the visits follow capture order. The loop ends with
  // the shorter list, so neither index can run past its end.
  for (std::size_t i = 0; i < fn->args.size() && i < sorts.size(); ++i) visit(sorts[i], fn->args[i].value);
}

// The elements are the terms of the captured arguments, without the name, which is put in front
// here. For a function f with element terms a and b the result is (unstable-fn "f" a b); with
// nothing captured it is (unstable-fn "f").
TermId FunctionSort::reconstruct_termdag_container(const ContainerValues& containers, Value v, TermDag& termdag,
                                                   const std::vector<TermId>& elements) const {
  std::vector<TermId> children;
  children.reserve(elements.size() + 1);
  children.push_back(termdag.lit(Literal::string(value_head_name(containers, v))));
  children.insert(children.end(), elements.begin(), elements.end());
  return termdag.app("unstable-fn", children);
}

std::string FunctionSort::debug_string() const {
  std::string inputs;
  for (const SortPtr& s : inputs_) {
    if (!inputs.empty()) inputs += ", ";
    inputs += s->debug_string();
  }
  std::string partial;
  // Goes through inner_sorts to get a locked copy, so the text depends on which captures have run
  // so far.
  for (const SortPtr& s : inner_sorts()) {
    if (!partial.empty()) partial += ", ";
    partial += s->debug_string();
  }
  return "FunctionSort { name: \"" + name_ + "\", inputs: [" + inputs + "], output: " + output_->debug_string() +
         ", partial_arcsorts: [" + partial + "] }";
}

namespace {

// "unstable-fn": its type constraint needs the sort itself, as a function
// sort, to read the inputs and output from.
class UnstableFnPrimitive final : public Primitive {
 public:
  explicit UnstableFnPrimitive(std::shared_ptr<const FunctionSort> sort) : sort_(std::move(sort)) {}

  std::string name() const override { return "unstable-fn"; }
  std::unique_ptr<TypeConstraint> get_type_constraints(const Span& span) const override {
    return std::make_unique<FunctionValueTypeConstraint>("unstable-fn", sort_, span);
  }
  // The first argument is the resolved function, not a captured one; the captured arguments start
  // at index 1.
  std::optional<Value> apply(ExecutionState& state, std::span<const Value> args) const override {
    if (args.empty()) throw corvane::InternalError("unstable-fn needs the function it names");
    ResolvedFunction resolved = state_base_values(state).unwrap<ResolvedFunction>(args[0]);
    // Has to happen before the list is cut to n and moved away below.
    sort_->note_partial_arcsorts(resolved.partial_arcsorts);
    const std::span<const Value> leading = args.subspan(1);
    // Values and sorts are paired by index, so only as many are captured as both lists can supply.
    const std::size_t n = std::min(leading.size(), resolved.partial_arcsorts.size());
    FunctionContents fn;
    fn.name = std::move(resolved.name);
    fn.args.reserve(n);
    // The rebuild flag is fixed per argument from its sort: true if the sort is or contains an
    // e-class sort, so that unions can reach the captured value.
    for (std::size_t i = 0; i < n; ++i) fn.args.push_back({leading[i], needs_rebuild(*resolved.partial_arcsorts[i])});
    // Keeps the sorts as long as the captured arguments, which for_each_inner_value pairs by
    // index.
    resolved.partial_arcsorts.resize(n);
    fn.function = std::make_shared<CapturedTarget>(std::move(resolved.id), std::move(resolved.partial_arcsorts));
    return state_containers(state).register_val(std::move(fn), state);
  }

 private:
  std::shared_ptr<const FunctionSort> sort_;
};

}  // namespace

void FunctionSort::register_primitives(FrontEndHost& host) const {
  // The cast is unchecked and relies on handle() being this very sort. The primitive needs shared
  // ownership, as it uses the sort whenever it runs.
  auto self = std::static_pointer_cast<const FunctionSort>(handle());
  host.add_primitive(std::make_shared<UnstableFnPrimitive>(self), std::nullopt);

  // The signature is the function value, its inputs, then the result. A sort F from (A B) to C
  // gives F, A, B, C.
  std::vector<SortPtr> app_signature{self};
  app_signature.insert(app_signature.end(), inputs_.begin(), inputs_.end());
  app_signature.push_back(output_);
  auto app = [](ExecutionState& state, std::span<const Value> args) -> std::optional<Value> {
    if (args.empty()) throw corvane::InternalError("unstable-app needs a function value");
    // A copy, not a reference: the target may itself read or register containers while it runs.
    const FunctionContents fn = function_value_of(state, args[0]);
    return apply_function_value(fn, state, args.subspan(1));
  };
  host.add_primitive(std::make_shared<ClosurePrimitive>("unstable-app",
                                                        simple_constraint("unstable-app", std::move(app_signature)),
                                                        std::move(app)),
                     std::nullopt);
  register_vec_maps(host, self);
  register_multiset_fn_primitives_for_function(host, self);
}

namespace {

// A declaration's sort, or why not: a type error, or the message of a
// malformed declaration. The walk follows the declaration: the shape and
// the output first, then each input in turn, the head of the list first.
using Declared = std::variant<SortPtr, TypeError, std::string>;

// The first problem met decides the kind of outcome. In the input list (X 1), an unknown X gives
// UndefinedSort and the 1 is never looked at; with X declared, the 1 gives the malformed message.
Declared declare_function_sort(const TypeInfo& type_info, std::string name, const std::vector<Expr>& args) {
  if (args.size() != 2 || !args[1].is_var()) {
    return std::string("function sort must be called with list of input args and output sort");
  }
  const Expr& output_expr = args[1];
  SortPtr output = type_info.get_sort_by_name(output_expr.as_var().var);
  if (!output) return TypeError::named(TypeError::Kind::UndefinedSort, output_expr.as_var().var, output_expr.span());
  const Expr& list = args[0];
  std::vector<SortPtr> inputs;
  // An input list such as (A B) is parsed as a call with head A and argument B, so the head is an
  // input sort like the others. The unit literal stands for no inputs.
  if (list.is_call()) {
    std::vector<const Expr*> rest;
    for (const Expr& arg : list.as_call().args) rest.push_back(&arg);
    auto input = [&](const std::string& input_name) -> std::optional<Declared> {
      SortPtr sort = type_info.get_sort_by_name(input_name);
      // An unknown input is reported at the output's span.
      if (!sort) return Declared(TypeError::named(TypeError::Kind::UndefinedSort, input_name, output_expr.span()));
      inputs.push_back(std::move(sort));
      return std::nullopt;
    };
    // A value in refused means stop and pass that outcome on; an empty one means the sort was
    // added to inputs.
    if (auto refused = input(list.as_call().head)) return *refused;
    for (const Expr* arg : rest) {
      if (!arg->is_var()) return std::string("function sort must be called with list of input sorts");
      if (auto refused = input(arg->as_var().var)) return *refused;
    }
  } else if (!list.is_lit() || list.as_lit().lit.kind() != Literal::Kind::Unit) {
    return std::string("function sort must be called with list of input sorts");
  }
  return SortPtr(std::make_shared<FunctionSort>(std::move(name), std::move(inputs), std::move(output)));
}

}  // namespace

std::optional<std::string> FunctionSort::malformed_declaration(const TypeInfo& type_info,
                                                               const std::vector<Expr>& args) {
  // The name is left empty because a sort built here is thrown away. Type errors count as not
  // malformed and surface when make_sort runs the same walk.
  Declared declared = declare_function_sort(type_info, "", args);
  if (auto* message = std::get_if<std::string>(&declared)) return std::move(*message);
  return std::nullopt;
}

corvane::Result<SortPtr, TypeError> FunctionSort::make_sort(TypeInfo& type_info, std::string name,
                                                            const std::vector<Expr>& args) {
  Declared declared = declare_function_sort(type_info, std::move(name), args);
  if (auto* sort = std::get_if<SortPtr>(&declared)) return std::move(*sort);
  if (auto* error = std::get_if<TypeError>(&declared)) return corvane::err(std::move(*error));
  // The engine refuses a malformed declaration before it gets here; a
  // caller without that check sees the arity of the declaration.
  const Span span = args.empty() ? Span() : args.front().span();
  // Only the message alternative is left at this point. An empty argument list has no front to
  // take a span from, hence the default one.
  return corvane::err(TypeError::arity(Expr::call(span, "UnstableFn", args), 2));
}

// Ties the presort name used in declarations to make_sort.
corvane::Result<corvane::Unit, TypeError> TypeInfo::add_presort_fn(const Span& span) {
  return add_presort("UnstableFn", &FunctionSort::make_sort, fn_reserved_primitives, span);
}

}  // namespace sarvik
