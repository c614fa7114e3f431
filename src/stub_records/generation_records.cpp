// The records of the interval functions: the same eight names in each of
// corvane._corvane.generation, .generation.size and .generation.value, over
// either kind of number, sizes or values.
#include "corvane_python/generation/interval_functions.h"
#include "stub_records/record_helpers.h"

namespace corvane::python::stubs {
namespace {

using namespace texts;

constexpr StubParameter p_either_interval[] = {arg("lb", int_or_float), arg("ub", int_or_float)};
constexpr StubParameter p_either_bound[] = {arg("bd", int_or_float)};
constexpr StubParameter p_size_interval[] = {arg("lb", int_), arg("ub", int_)};
constexpr StubParameter p_size_arg[] = {arg("arg", int_)};
constexpr StubParameter p_size_bound[] = {arg("bd", int_)};
constexpr StubParameter p_value_interval[] = {arg("lb", float_), arg("ub", float_)};
constexpr StubParameter p_value_arg[] = {arg("arg", float_)};
constexpr StubParameter p_value_bound[] = {arg("bd", float_)};

constexpr StubFunction interval(std::string_view module, std::string_view name,
                                std::span<const StubParameter> parameters, TypeProducer result,
                                std::source_location where = std::source_location::current()) {
  return {.name = name,
          .parameters = parameters,
          .result = result,
          .doc = interval_function_doc(name),
          .module = module,
          .where = where};
}

constexpr StubFunction kIntervals[] = {
    interval(kGenerationModule, "open", p_either_interval, either_interval_result),
    interval(kGenerationModule, "closed", p_either_interval, either_interval_result),
    interval(kGenerationModule, "open_closed", p_either_interval, either_interval_result),
    interval(kGenerationModule, "closed_open", p_either_interval, either_interval_result),
    interval(kGenerationModule, "greater_than", p_either_bound, either_interval_result),
    interval(kGenerationModule, "at_least", p_either_bound, either_interval_result),
    interval(kGenerationModule, "less_than", p_either_bound, either_interval_result),
    interval(kGenerationModule, "at_most", p_either_bound, either_interval_result),
    interval(kSizeModule, "open", p_size_interval, size_interval_result),
    interval(kSizeModule, "closed", p_size_interval, size_interval_result),
    interval(kSizeModule, "open_closed", p_size_interval, size_interval_result),
    interval(kSizeModule, "closed_open", p_size_interval, size_interval_result),
    interval(kSizeModule, "greater_than", p_size_arg, size_interval_result),
    interval(kSizeModule, "at_least", p_size_arg, size_interval_result),
    interval(kSizeModule, "less_than", p_size_bound, size_interval_result),
    interval(kSizeModule, "at_most", p_size_bound, size_interval_result),
    interval(kValueModule, "open", p_value_interval, value_interval_result),
    interval(kValueModule, "closed", p_value_interval, value_interval_result),
    interval(kValueModule, "open_closed", p_value_interval, value_interval_result),
    interval(kValueModule, "closed_open", p_value_interval, value_interval_result),
    interval(kValueModule, "greater_than", p_value_arg, value_interval_result),
    interval(kValueModule, "at_least", p_value_arg, value_interval_result),
    interval(kValueModule, "less_than", p_value_bound, value_interval_result),
    interval(kValueModule, "at_most", p_value_bound, value_interval_result)};

const StubArrayRegistration registrations{kIntervals};

}  // namespace
}  // namespace corvane::python::stubs
