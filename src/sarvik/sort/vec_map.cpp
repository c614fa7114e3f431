// The vector maps over function values. The call as a whole always has a
// result: an element whose application has none is left out.
#include "sarvik/sort/vec_map.h"

#include "sarvik/sort/container_sort.h"

namespace sarvik {

// Callers offer every combination without filtering, so a sort that does not fit is the ordinary
// case and returns quietly.
void register_vec_map(FrontEndHost& host, const std::shared_ptr<const FunctionSort>& function,
                      const std::shared_ptr<const VecSortImpl>& input, const std::shared_ptr<const VecSortImpl>& output) {
  const std::vector<SortPtr>& inputs = function->inputs();
  // The count is tested first, which is what makes inputs[0] valid in the comparison after it.
  if (inputs.size() != 1 || !same_sort(inputs[0], input->container().element) ||
      !same_sort(function->output(), output->container().element)) {
    return;
  }
  // Taken from the output sort, because the new vector holds the function's results and not the
  // input's elements.
  const bool flag = output->contains_eq_sort();
  auto body = [flag](ExecutionState& state, std::span<const Value> args) -> std::optional<Value> {
    if (args.size() < 2) throw corvane::InternalError("unstable-vec-map needs a function and a vector");
    const FunctionContents fn = function_value_of(state, args[0]);
    // A full copy, so no reference into the registry is held while the function is applied to
    // element after element.
    const std::vector<Value> elements =
        contents_of<VecContents>(state_containers(state), args[1], "unstable-vec-map")->elements;
    VecContents out{flag, {}};
    out.elements.reserve(elements.size());
    for (Value x : elements) {
      // Misses close up: if only b has no result, [a, b, c] maps to the results of a and c, so
      // positions need not match the input. If every application misses, the empty vector is
      // registered.
      if (std::optional<Value> y = apply_function_value(fn, state, std::span<const Value>(&x, 1))) {
        out.elements.push_back(*y);
      }
    }
    return state_containers(state).register_val(std::move(out), state);
  };
  host.add_primitive(std::make_shared<ClosurePrimitive>(
                         "unstable-vec-map", simple_constraint("unstable-vec-map", {function, input, output}),
                         std::move(body)),
                     std::nullopt);
}

void register_vec_maps(FrontEndHost& host, const std::shared_ptr<const FunctionSort>& function) {
  const auto vectors = host.type_info().get_sorts_by_type<VecSortImpl>();
  for (const auto& a : vectors) {
    // The inner loop includes a itself, so two vector sorts give four combinations to try.
    for (const auto& b : vectors) register_vec_map(host, function, a, b);
  }
}

void register_vec_maps_for_vector(FrontEndHost& host, const std::shared_ptr<const VecSortImpl>& vector) {
  const auto functions = host.type_info().get_sorts_by_type<FunctionSort>();
  const auto vectors = host.type_info().get_sorts_by_type<VecSortImpl>();
  for (const auto& f : functions) {
    for (const auto& s : vectors) {
      register_vec_map(host, f, s, vector);
      // When s is the new vector, the call above has already covered the pair; without this test
      // the same primitive would be registered twice.
      if (!same_sort(s, vector)) register_vec_map(host, f, vector, s);
    }
  }
}

}  // namespace sarvik
