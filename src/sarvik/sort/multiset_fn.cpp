// The multiset primitives over function values. Each walks the distinct
// elements in ascending Value order with their counts, on copies of what
// it read, and applies the function value through apply_function_value.
#include "sarvik/sort/multiset_fn.h"

#include "sarvik/sort/container_sort.h"

namespace sarvik {

namespace {

using Args = std::span<const Value>;

// The reference points into the sort object, so it is valid only as long as the sort is alive.
const SortPtr& element_of(const MultiSetSortImpl& m) { return m.container().element; }

// Copies the contents so that no reference into the container is held while function values are
// applied or results are registered.
MultiSetContents multiset_of_value(ExecutionState& state, Value v) {
  return *contents_of<MultiSetContents>(state_containers(state), v, "a multiset primitive over functions");
}

// The span points into the braced list of the caller, which lives until the call returns; it must
// not be kept beyond that.
std::optional<Value> apply_to(const FunctionContents& fn, ExecutionState& state, std::initializer_list<Value> args) {
  return apply_function_value(fn, state, std::span<const Value>(args.begin(), args.size()));
}

void add_fixed(FrontEndHost& host, const char* name, std::vector<SortPtr> signature, ClosurePrimitive::Body body) {
  add_closure_primitive(host, name, std::move(signature), std::move(body));
}

// Keeps each element, with its whole count, when the function has a value
// for it (`keep`) or when it has none (not `keep`).
void add_filter(FrontEndHost& host, const char* name, bool keep, const SortPtr& function, const SortPtr& multiset) {
  add_fixed(host, name, {function, multiset, multiset}, [keep](ExecutionState& state, Args args) {
    const FunctionContents fn = function_value_of(state, args[0]);
    const MultiSetContents xs = multiset_of_value(state, args[1]);
    MultiSetContents out{xs.elements_need_rebuild, {}, 0};
    for (const auto& [x, n] : xs.counts) {
      // Only the presence of a result counts, not the result itself. If the function has a value
      // for a but not for b, {a: 2, b: 1} becomes {a: 2} with keep and {b: 1} without it.
      if (apply_to(fn, state, {x}).has_value() != keep) continue;
      // The input is walked in ascending order, so appending keeps the output sorted without a
      // search.
      out.counts.emplace_back(x, n);
      out.total += n;
    }
    return state_containers(state).register_val(std::move(out), state);
  });
}

// The index rows (xs, x) of the function that the value names; a value
// over a primitive fails the run, as a primitive has no rows.
void add_index_primitives(FrontEndHost& host, const SortPtr& function, const SortPtr& multiset, const SortPtr& unit) {
  // The panics are created once at registration and captured by id, so running a primitive only
  // has to call them.
  const std::optional<ExternalFunctionId> fill_panic = host.new_panic(
      "Primitive functions cannot be used with unstable-multiset-fill-index, since they cannot be set");
  const std::optional<ExternalFunctionId> clear_panic = host.new_panic(
      "Primitive functions cannot be used with unstable-multiset-clear-index, since they cannot be deleted");
  auto refuse = [](ExecutionState& state, const std::optional<ExternalFunctionId>& panic, const char* name) {
    if (!panic) throw corvane::InternalError(std::string("Primitive functions cannot be used with ") + name);
    return state.call_external_func(*panic, {});
  };
  add_fixed(host, "unstable-multiset-fill-index", {multiset, function, unit},
            [fill_panic, refuse](ExecutionState& state, Args args) -> std::optional<Value> {
              const FunctionContents fn = function_value_of(state, args[1]);
              // The cast is to a reference, so a function that is not a CapturedTarget throws
              // std::bad_cast instead of giving a null.
              const auto& target = dynamic_cast<const CapturedTarget&>(*fn.function).target();
              // Refused before the multiset is read, so no row has been touched when the run
              // fails.
              if (!target.is_table()) return refuse(state, fill_panic, "unstable-multiset-fill-index");
              sarvik_bridge::TableAction action = target.table_action();
              const MultiSetContents xs = multiset_of_value(state, args[0]);
              const BaseValues& bv = state_base_values(state);
              for (const auto& [x, n] : xs.counts) {
                const Value key[2] = {args[0], x};
                // A row already there (or a default made now) ends the walk.
                if (action.lookup_or_default(state, key)) break;
                // The row is the two key columns followed by the count as an i64. For a multiset M
                // of {a: 2, b: 1} the rows are (M, a, 2) and (M, b, 1).
                const Value row[3] = {args[0], x, bv.get(static_cast<std::int64_t>(n))};
                action.insert(state, row);
              }
              return Value(0);
            });
  add_fixed(host, "unstable-multiset-clear-index", {multiset, function, unit},
            [clear_panic, refuse](ExecutionState& state, Args args) -> std::optional<Value> {
              const FunctionContents fn = function_value_of(state, args[1]);
              const auto& target = dynamic_cast<const CapturedTarget&>(*fn.function).target();
              if (!target.is_table()) return refuse(state, clear_panic, "unstable-multiset-clear-index");
              const MultiSetContents xs = multiset_of_value(state, args[0]);
              for (const auto& [x, n] : xs.counts) {
                const Value key[2] = {args[0], x};
                // Rows are removed by their two key columns, so the stored count is not needed.
                // Unlike the filling walk, this one goes through every distinct element.
                target.table_action().remove(state, key);
              }
              // Stands for the unit result; the effect of the primitive lies in the removed rows.
              return Value(0);
            });
}

}  // namespace

// Registers nothing when the function does not take exactly one element of input to one element of
// output. Callers can therefore offer every combination of sorts without checking them first.
void register_multiset_map(FrontEndHost& host, const std::shared_ptr<const FunctionSort>& function,
                           const std::shared_ptr<const MultiSetSortImpl>& input,
                           const std::shared_ptr<const MultiSetSortImpl>& output) {
  const std::vector<SortPtr>& inputs = function->inputs();
  if (inputs.size() != 1 || !same_sort(inputs[0], element_of(*input)) ||
      !same_sort(function->output(), element_of(*output))) {
    return;
  }
  const bool flag = output->contains_eq_sort();
  add_fixed(host, "unstable-multiset-map", {function, input, output},
            [flag](ExecutionState& state, Args args) -> std::optional<Value> {
              const FunctionContents fn = function_value_of(state, args[0]);
              const MultiSetContents xs = multiset_of_value(state, args[1]);
              MultiSetContents out{flag, {}, 0};
              for (const auto& [x, n] : xs.counts) {
                std::optional<Value> y = apply_to(fn, state, {x});
                // An element without an image is left out, and elements with the same image add up
                // their counts: if a and b both map to z, {a: 2, b: 1} becomes {z: 3}. Images can
                // arrive in any order, hence multiset_add and not an append. Only passing the size
                // limit makes the whole map have no value.
                if (y && !multiset_add(out, *y, n)) return std::nullopt;
              }
              return state_containers(state).register_val(std::move(out), state);
            });
}

// Offers each primitive only when the sorts of the function fit it, so one call may register
// several primitives or none.
void register_multiset_function_primitives(FrontEndHost& host, const std::shared_ptr<const FunctionSort>& function,
                                           const std::shared_ptr<const MultiSetSortImpl>& multiset) {
  const std::vector<SortPtr>& inputs = function->inputs();
  const SortPtr& e = element_of(*multiset);
  const SortPtr& output = function->output();
  const bool one_element_input = inputs.size() == 1 && same_sort(inputs[0], e);
  // A function to Unit tells nothing beyond whether it has a value, which is just what the filters
  // test.
  if (one_element_input && output->name() == "Unit") {
    add_filter(host, "unstable-multiset-filter", true, function, multiset);
    add_filter(host, "unstable-multiset-filter-not", false, function, multiset);
  }
  if (inputs.size() == 2 && same_sort(inputs[0], e) && same_sort(inputs[1], e) && same_sort(output, e)) {
    // Every occurrence in ascending order, folded from the first; the
    // initial value serves only the empty multiset.
    add_fixed(host, "unstable-multiset-reduce", {function, e, multiset, e},
              [](ExecutionState& state, Args args) -> std::optional<Value> {
                const FunctionContents fn = function_value_of(state, args[0]);
                const MultiSetContents xs = multiset_of_value(state, args[2]);
                std::optional<Value> acc;
                for (const auto& [x, n] : xs.counts) {
                  for (std::uint64_t k = 0; k < n; ++k) {
                    // The first occurrence starts the fold without a call. {a: 2, b: 1} is
                    // computed as f(f(a, a), b), and a multiset with a single occurrence returns
                    // that element without applying the function.
                    if (!acc) {
                      acc = x;
                      continue;
                    }
                    acc = apply_to(fn, state, {*acc, x});
                    // One application without a value ends the fold, so no partial result gets
                    // out.
                    if (!acc) return std::nullopt;
                  }
                }
                return acc ? acc : std::optional<Value>(args[1]);
              });
  }
  // The two inputs and the i64 output match the key and count columns of the index rows.
  if (inputs.size() == 2 && same_sort(inputs[0], multiset) && same_sort(inputs[1], e) && output->name() == "i64") {
    SortPtr unit = host.type_info().get_sort_by_name("Unit");
    if (!unit) throw corvane::InternalError("the built-in sort Unit is not registered");
    add_index_primitives(host, function, multiset, unit);
  }
  // The function must give back the same multiset sort it is registered for, since its images are
  // merged into a result of that sort.
  if (one_element_input && same_sort(output, multiset)) {
    // An element without an image stays as it is.
    add_fixed(host, "unstable-multiset-flat-map", {function, multiset, multiset},
              [](ExecutionState& state, Args args) -> std::optional<Value> {
                const FunctionContents fn = function_value_of(state, args[0]);
                const MultiSetContents xs = multiset_of_value(state, args[1]);
                MultiSetContents out{xs.elements_need_rebuild, {}, 0};
                for (const auto& [x, n] : xs.counts) {
                  std::optional<Value> ys = apply_to(fn, state, {x});
                  if (!ys) {
                    // Goes through multiset_add because images of earlier elements may already
                    // have put x, or larger elements, into out.
                    if (!multiset_add(out, x, n)) return std::nullopt;
                    continue;
                  }
                  const MultiSetContents inner = multiset_of_value(state, *ys);
                  for (const auto& [z, d] : inner.counts) {
                    // Dividing first keeps n * d from overflowing: once this test is passed the
                    // product is at most kMaxContainerElements.
                    if (d != 0 && n > kMaxContainerElements / d) return std::nullopt;
                    // Each occurrence of x contributes the whole image. If a maps to {c: 3} and b
                    // has no image, {a: 2, b: 1} becomes {b: 1, c: 6}.
                    if (!multiset_add(out, z, n * d)) return std::nullopt;
                  }
                }
                return state_containers(state).register_val(std::move(out), state);
              });
  }
}

// Brings a multiset sort together with the function sorts and multiset sorts the host has at this
// moment. Sorts added later are not seen here and have to make the pairing from their side.
void register_multiset_fn_primitives_for_multiset(FrontEndHost& host,
                                                  const std::shared_ptr<const MultiSetSortImpl>& multiset) {
  const auto functions = host.type_info().get_sorts_by_type<FunctionSort>();
  const auto multisets = host.type_info().get_sorts_by_type<MultiSetSortImpl>();
  for (const auto& f : functions) {
    for (const auto& s : multisets) {
      register_multiset_map(host, f, s, multiset);
      // The line above takes the given sort as output, this one as input. The test keeps the pair
      // of the sort with itself from being registered twice. With another sort S and the given
      // sort T both listed, the pairs are (S, T), (T, S) and (T, T).
      if (!same_sort(s, multiset)) register_multiset_map(host, f, multiset, s);
    }
    register_multiset_function_primitives(host, f, multiset);
  }
}

// The counterpart for a function sort. It tries every ordered pair of multiset sorts for the map,
// so two sorts give four attempts, and then each multiset sort once for the primitives that
// involve a single one.
void register_multiset_fn_primitives_for_function(FrontEndHost& host,
                                                  const std::shared_ptr<const FunctionSort>& function) {
  const auto multisets = host.type_info().get_sorts_by_type<MultiSetSortImpl>();
  for (const auto& s : multisets) {
    for (const auto& t : multisets) register_multiset_map(host, function, s, t);
  }
  for (const auto& s : multisets) register_multiset_function_primitives(host, function, s);
}

}  // namespace sarvik
