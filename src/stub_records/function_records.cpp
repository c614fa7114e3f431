// The records of the module functions of corvane._corvane and of their
// overload entries. The 26 elementwise functions (abs, sin, band, ...) have
// no record.
#include "corvane_python/stubs/expression_docs.h"
#include "corvane_python/stubs/problem_docs.h"
#include "stub_records/record_helpers.h"

namespace corvane::python::stubs {
namespace {

using namespace texts;
using defaults::kNone;
using defaults::kOne;

constexpr StubFunction function(std::string_view name, std::span<const StubParameter> parameters, TypeProducer result,
                                std::source_location where = std::source_location::current()) {
  return {.name = name, .parameters = parameters, .result = result, .module = kMainModule, .where = where};
}
// Overload entries carry no module: they belong with the function of their
// name in corvane._corvane. Their order is that of their positions.
constexpr StubFunction overload_of(std::string_view name, std::span<const StubParameter> parameters,
                                   std::source_location where = std::source_location::current()) {
  return {.name = name, .parameters = parameters, .result = expression, .overload = true, .where = where};
}

constexpr StubParameter p_category_label[] = {arg("category_label", category_label)};
constexpr StubParameter p_operand[] = {arg("operand", expression_like)};
constexpr StubParameter p_filter[] = {arg("predicate", expression_function), arg("operand", expression_like)};
constexpr StubParameter p_map[] = {arg("func", expression_function), arg("arg", expression_like)};
constexpr StubParameter p_genarray[] = {arg("func", expression_function), arg("shape", genarray_shape)};
constexpr StubParameter p_gendict[] = {arg("func", expression_function), arg("keys", expression_like)};
constexpr StubParameter p_array[] = {arg("array", expression_like)};
constexpr StubParameter p_dictionary[] = {arg("dictionary", expression_like)};
constexpr StubParameter p_product[] = {varargs("sets", any_)};
constexpr StubParameter p_range[] = {varargs("args", any_)};
constexpr StubParameter p_roll[] = {arg("operand", expression_like), arg("shift", any_),
                                    kwarg("axis", optional_int, kNone)};
constexpr StubParameter p_is_same[] = {arg("src", any_), arg("dst", any_)};
constexpr StubParameter p_problem[] = {arg("problem", problem)};
constexpr StubParameter p_buf[] = {arg("buf", bytes)};

constexpr StubFunction kFunctions[] = {
    documented(function("count", p_category_label, expression), kCountFunctionDoc),
    documented(function("enumerate", p_operand, expression), kEnumerateFunctionDoc),
    documented(function("filter", p_filter, expression), kFilterFunctionDoc),
    documented(function("flat_map", p_map, expression), kFlatMapFunctionDoc),
    documented(function("genarray", p_genarray, expression), kGenarrayFunctionDoc),
    documented(function("gendict", p_gendict, expression), kGendictFunctionDoc),
    documented(function("indices", p_array, expression), kIndicesFunctionDoc),
    documented(function("items", p_dictionary, expression), kItemsFunctionDoc),
    documented(function("keys", p_dictionary, expression), kKeysFunctionDoc),
    documented(function("map", p_map, expression), kMapFunctionDoc),
    documented(function("ndenumerate", p_operand, expression), kNdenumerateFunctionDoc),
    documented(function("product", p_product, expression), kProductFunctionDoc),
    function("range", p_range, expression),
    function("roll", p_roll, expression),
    documented(function("rows", p_array, expression), kRowsFunctionDoc),
    function("set", p_operand, expression),
    documented(function("unique", p_operand, expression), kUniqueFunctionDoc),
    documented(function("values", p_dictionary, expression), kValuesFunctionDoc),
    documented(function("is_same", p_is_same, bool_), kIsSameFunctionDoc),
    documented(function("to_protobuf", p_problem, bytes), kToProtobufFunctionDoc),
    documented(function("from_protobuf", p_buf, problem), kFromProtobufFunctionDoc)};

constexpr StubParameter p_generator[] = {arg("x", generator)};
constexpr StubParameter p_axis[] = {arg("operand", expression_like), arg("axis", optional_expression_like, kNone)};
constexpr StubParameter p_index[] = {arg("index", expression_like), arg("operand", expression_function)};
constexpr StubParameter p_pair[] = {arg("lhs", expression_like), arg("rhs", expression_like)};
constexpr StubParameter p_stop[] = {arg("stop", expression_like)};
constexpr StubParameter p_start_stop[] = {arg("start", expression_like), arg("stop", expression_like),
                                          arg("step", expression_like, kOne)};

// One entry a line: the line is an entry's position.
constexpr StubFunction kOverloads[] = {
    documented(overload_of("sum", p_generator), kSumFunctionDoc),
    documented(overload_of("sum", p_axis), kSumFunctionDoc),
    documented(overload_of("sum", p_index), kSumFunctionDoc),
    overload_of("prod", p_generator),
    overload_of("prod", p_axis),
    overload_of("prod", p_index),
    documented(overload_of("min", p_pair), kMinFunctionDoc),
    documented(overload_of("min", p_axis), kMinFunctionDoc),
    documented(overload_of("min", p_generator), kMinFunctionDoc),
    documented(overload_of("max", p_pair), kMaxFunctionDoc),
    documented(overload_of("max", p_axis), kMaxFunctionDoc),
    documented(overload_of("max", p_generator), kMaxFunctionDoc),
    overload_of("range", p_stop),
    overload_of("range", p_start_stop),
    overload_of("set", p_generator),
    documented(overload_of("genarray", p_generator), kGenarrayFunctionDoc),
    documented(overload_of("gendict", p_generator), kGendictFunctionDoc)};

const StubArrayRegistration function_registrations{kFunctions};
const StubArrayRegistration overload_registrations{kOverloads};

}  // namespace
}  // namespace corvane::python::stubs
