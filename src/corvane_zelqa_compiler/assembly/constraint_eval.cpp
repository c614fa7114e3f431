// Constraint evaluation: one constraint definition of the model, evaluated
// against the compiler's instance data, becomes the instance constraints it
// stands for, registered in the compiler's constraint namespace.
//
// Every case first gathers all of its instances (subscripts and both
// sides), so a failing element registers nothing; the whole batch is then
// registered at once and the instance constraints are built from the ids
// and instance subscripts registration handed out.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/phase.h"
#include "corvane_typing/set_dict.h"
#include "corvane_zelqa_compiler/assembly/conversion_walks.h"
#include "corvane_zelqa_compiler/assembly/problem_compilation.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/eval/expr_eval.h"
#include "corvane_zelqa_compiler/eval/typed_eval.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/operations/to_set.h"

namespace corvane::compiler {

namespace {

using Instances = std::vector<FamilyInstance>;
using Sense = model::ConstraintSense;
using Description = std::optional<std::string>;

// The compiler-phase view of a typed side: the same tree under the
// compiler's tag (an O(1) re-tag, whatever the depth).
ast::LExpr in_compiler_phase(const ast::LExpr& typed) {
  return ast::convert_phase(ast::TypedExpr(typed)).take();
}

// Every instance of a stream, or the failure the stream left in its slot.
EvalResult<Instances> drain(FamilyInstanceStream& stream, ErrorSlot& slot) {
  Instances out;
  while (auto instance = stream.next()) out.push_back(std::move(*instance));
  if (slot) return err(std::move(*slot));
  return out;
}

PreparedInstances prepare_all(Instances instances, ConstraintRecords front, std::size_t later_definitions) {
  PreparedInstances out(std::move(front));
  out.reserve(instances.size(), later_definitions);
  for (FamilyInstance& instance : instances) out.add(std::move(instance));
  return out;
}

// Room for the elements a set says it has, so that a large family does not
// grow its buffers by copies. Reserving is address space until rows are
// written; the bound keeps a huge domain that fails early from asking for
// more.
std::size_t expected_elements(const SetIterator& elements) {
  constexpr std::uint64_t kMostReserved = std::uint64_t{1} << 20;
  const SetSizeHint hint = elements.size_hint();
  return static_cast<std::size_t>(std::min(hint.upper.value_or(hint.lower), kMostReserved));
}

SubscriptItem position_item(std::uint64_t p) {
  return SubscriptItem::constant(ast::Number(static_cast<std::int64_t>(p)));
}

// A family: the body applied to every element of the domain, in the set's
// order, each instance prepared from the comparison where it is.
EvalResult<PreparedInstances> family_instances(const Compiler& compiler, const std::string& name,
                                               const model::ComparisonFamily& family, const Description& description,
                                               ConstraintRecords front, std::size_t later_definitions) {
  const ast::LExpr domain = in_compiler_phase(family.domain.expr());
  EvalValue domain_value = CORVANE_TRY(eval_expr_traced(compiler, domain));
  SetValue set = CORVANE_TRY(into_set(std::move(domain_value)));
  SetIterator elements = CORVANE_TRY(iter(std::move(set)));
  const Sense sense = model::family_sense(family.body).inner;
  const ast::LExpr body = in_compiler_phase(family.body.function().expr());
  EvalValue body_value = CORVANE_TRY(eval_expr(compiler, body));
  Lambda lambda = CORVANE_TRY(into_lambda(std::move(body_value)));
  PreparedInstances out(std::move(front));
  out.reserve(expected_elements(elements), later_definitions);
  // A name without entries gets new ids in row order.
  const ConstraintFamily* registered = compiler.constraint_namespace.family(name);
  if (registered == nullptr || registered->blocks().empty())
    out.expect_registration(compiler.constraint_namespace.next_id().value, name);
  ErrorSlot slot;
  SetFamilyInstances stream(std::move(elements), std::move(lambda), sense, description, slot);
  while (stream.next_prepared(out)) {
  }
  if (slot) return err(std::move(*slot));
  return out;
}

// The elements of a set side, each as a function; all of them are read
// before any instance is made.
EvalResult<std::vector<ArithmeticFunction>> set_side_functions(const Compiler& compiler, const ast::LExpr& side) {
  EvalValue value = CORVANE_TRY(eval_expr_traced(compiler, side));
  const typing::SetDict numbers(typing::set_dict::Set{ast::make_scalar(ast::Stage::Dynamic, ast::ScalarKind::Float)});
  SetValue set = CORVANE_TRY(eval_to_set(numbers, std::move(value)));
  std::vector<EvalValue> elements = CORVANE_TRY(collect_set(std::move(set)));
  std::vector<ArithmeticFunction> out;
  out.reserve(elements.size());
  for (EvalValue& e : elements) out.push_back(CORVANE_TRY(into_arithmetic_function(std::move(e))));
  return out;
}

// Set against scalar (either way round): one instance per element, named by
// its position in the set, not by the element.
EvalResult<Instances> set_vs_scalar_instances(const Compiler& compiler, const model::SimpleComparison& c,
                                              bool set_on_left, const Description& description) {
  std::vector<ArithmeticFunction> elements;
  std::optional<ArithmeticFunction> scalar;
  if (set_on_left) {
    elements = CORVANE_TRY(set_side_functions(compiler, in_compiler_phase(c.left)));
    scalar = CORVANE_TRY(eval_as_function(compiler, in_compiler_phase(c.right)));
  } else {
    scalar = CORVANE_TRY(eval_as_function(compiler, in_compiler_phase(c.left)));
    elements = CORVANE_TRY(set_side_functions(compiler, in_compiler_phase(c.right)));
  }
  Instances out;
  out.reserve(elements.size());
  for (std::size_t p = 0; p < elements.size(); ++p) {
    ArithmeticFunction element = std::move(elements[p]);
    ArithmeticFunction other = *scalar;
    FamilyInstance instance{ConstraintSubscript{position_item(p)}, set_on_left ? std::move(element) : std::move(other),
                            set_on_left ? std::move(other) : std::move(element), c.sense.inner, description};
    out.push_back(std::move(instance));
  }
  return out;
}

using FunctionArray = model::DelayedArray<ArithmeticFunctionElement>;

// An array against a scalar (either way round), or two arrays of one shape:
// one instance per index in row-major order, named by the index. Reading an
// element that carries a failure ends the evaluation with that failure.
EvalResult<Instances> array_instances(model::ArrayDims shape, SidesFn sides, Sense sense,
                                      const Description& description) {
  ErrorSlot slot;
  ShapeFamilyInstances stream(std::move(shape), std::move(sides), sense, description, slot);
  return drain(stream, slot);
}

EvalResult<Instances> tensor_vs_scalar(const Compiler& compiler, const model::SimpleComparison& c, bool tensor_on_left,
                                       const Description& description) {
  std::optional<FunctionArray> tensor;
  std::optional<ArithmeticFunction> scalar;
  if (tensor_on_left) {
    tensor = CORVANE_TRY(eval_as_tensor(compiler, in_compiler_phase(c.left)));
    scalar = CORVANE_TRY(eval_as_function(compiler, in_compiler_phase(c.right)));
  } else {
    scalar = CORVANE_TRY(eval_as_function(compiler, in_compiler_phase(c.left)));
    tensor = CORVANE_TRY(eval_as_tensor(compiler, in_compiler_phase(c.right)));
  }
  model::ArrayDims shape = tensor->shape();
  SidesFn sides = [tensor = std::move(*tensor), scalar = std::move(*scalar),
                   tensor_on_left](model::IndexView index) -> EvalResult<std::optional<SidePair>> {
    ArithmeticFunction element = CORVANE_TRY(tensor.call_element(index));
    if (tensor_on_left) return std::optional<SidePair>(SidePair(std::move(element), scalar));
    return std::optional<SidePair>(SidePair(scalar, std::move(element)));
  };
  return array_instances(std::move(shape), std::move(sides), c.sense.inner, description);
}

EvalResult<Instances> tensor_vs_tensor(const Compiler& compiler, const model::SimpleComparison& c,
                                       const Description& description) {
  FunctionArray left = CORVANE_TRY(eval_as_tensor(compiler, in_compiler_phase(c.left)));
  FunctionArray right = CORVANE_TRY(eval_as_tensor(compiler, in_compiler_phase(c.right)));
  if (left.shape() != right.shape())
    return err(compile_error(CompilerError::tensor(model::DelayedArrayError::shape_mismatch(left.shape(), right.shape()))));
  model::ArrayDims shape = left.shape();
  SidesFn sides = [left = std::move(left), right = std::move(right)](
                      model::IndexView index) -> EvalResult<std::optional<SidePair>> {
    ArithmeticFunction l = CORVANE_TRY(left.call_element(index));
    ArithmeticFunction r = CORVANE_TRY(right.call_element(index));
    return std::optional<SidePair>(SidePair(std::move(l), std::move(r)));
  };
  return array_instances(std::move(shape), std::move(sides), c.sense.inner, description);
}

EvalResult<Instances> single_instances(const Compiler& compiler, const model::SimpleComparison& c,
                                       const Description& description) {
  using Kind = typing::StaticBinaryNumericDict::Kind;
  switch (c.shape.kind) {
    case Kind::Scalar: {
      ArithmeticFunction left = CORVANE_TRY(eval_as_function(compiler, in_compiler_phase(c.left)));
      ArithmeticFunction right = CORVANE_TRY(eval_as_function(compiler, in_compiler_phase(c.right)));
      Instances out;
      out.push_back(FamilyInstance{ConstraintSubscript{}, std::move(left), std::move(right), c.sense.inner, description});
      return out;
    }
    case Kind::SetVsScalar: return set_vs_scalar_instances(compiler, c, /*set_on_left=*/true, description);
    case Kind::ScalarVsSet: return set_vs_scalar_instances(compiler, c, /*set_on_left=*/false, description);
    case Kind::TensorLikeVsScalar: return tensor_vs_scalar(compiler, c, /*tensor_on_left=*/true, description);
    case Kind::ScalarVsTensorLike: return tensor_vs_scalar(compiler, c, /*tensor_on_left=*/false, description);
    case Kind::SameTensorLike: return tensor_vs_tensor(compiler, c, description);
    case Kind::ScalarVsTotalDict:
    case Kind::TotalDictVsScalar:
    case Kind::ScalarVsPartialDict:
    case Kind::PartialDictVsScalar:
    case Kind::SameTotalDict: break;
  }
  return err(compile_error(CompilerError::impossible("Dictionary constraints are not yet supported in ZELQA compiler")));
}

}  // namespace

Result<std::vector<zelqa::Constraint>, CompileError> eval_constraints(Compiler& compiler,
                                                                      const model::Constraint& constraint) {
  ConstraintRecords records = CORVANE_TRY(append_constraint_records(compiler, constraint, {}));
  std::vector<zelqa::Constraint> out;
  out.reserve(records.size());
  for (auto& record : records) out.push_back(std::move(record.second));
  return out;
}

Result<ConstraintRecords, CompileError> append_constraint_records(Compiler& compiler,
                                                                  const model::Constraint& constraint,
                                                                  ConstraintRecords records,
                                                                  std::size_t later_definitions) {
  // One shared copy of the definition for every instance it registers; the
  // copy shares the model's expression nodes, so comparing it with the
  // definition of an earlier compilation stops at the shared nodes.
  const ConstraintDefinition definition =
      ConstraintDefinition::user_input(std::make_shared<const model::Constraint>(constraint));
  const Description& description = constraint.description;

  PreparedInstances instances;
  if (const model::ComparisonFamily* family = constraint.body.family()) {
    instances = CORVANE_TRY(
        family_instances(compiler, constraint.name, *family, description, std::move(records), later_definitions));
  } else {
    Instances single = CORVANE_TRY(single_instances(compiler, *constraint.body.simple(), description));
    instances = prepare_all(std::move(single), std::move(records), later_definitions);
  }

  // The instances' "forall.i" parameters are made already: the namespace
  // takes the subscripts themselves, and its answers complete the records.
  SubscriptRows rows = instances.take_subscripts();
  const bool integer_rows = rows.holds_integers();
  auto registered = compiler.constraint_namespace.register_rows(constraint.name, std::move(rows), definition);
  if (!registered.ok()) return err(compile_error(CompilerError::constraint_namespace(std::move(registered).error())));
  return std::move(instances).finish(std::move(registered).value(), constraint.name, integer_rows);
}

}  // namespace corvane::compiler
