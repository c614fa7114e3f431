// Iteration of a type as a set.
#include "corvane_typing/set_iteration.h"

#include "corvane_typing/builders.h"
#include "corvane_typing/depth_guard.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::typing {

namespace ty = ast::ty;
namespace sd = set_dict;
using K = ast::TypeKind;

namespace {

// Tuple components and ElementOf elements recurse once per level of the
// type. The nesting is bounded like that of the lattice operations, which
// also keeps the evidence of nested tuples (destroyed, compared and hashed
// recursively) shallow; and far below the stack's end we stop as well.
constexpr std::size_t kMaxDepth = TypeDepthGuard::kMaxDepth;
// Counts the typing_check_set_iteration calls now open on this thread; per thread, so that
// concurrent checks don't use up each other's depth.
thread_local std::size_t t_depth = 0;

class NestingGuard {
 public:
  // The test comes before the increment because a constructor that throws gets no destructor call;
  // counting first would leave t_depth one too high for good.
  NestingGuard() {
    if (t_depth >= kMaxDepth || stack_nearly_exhausted(kRecursionStackReserve)) {
      throw InternalError("iteration as a set: the type is nested too deeply");
    }
    ++t_depth;
  }
  // Also runs while an InternalError from a deeper level unwinds, so the count is back to its old
  // value for the next check on this thread.
  ~NestingGuard() { --t_depth; }
  // A copy would lower the count a second time.
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};

Err<TypingError> refuse(const Type& t, SrcSpan loc) {
  return Err<TypingError>{TypingError(TypeError(te::InstanceNotFound{"iteration as a set", t, loc}))};
}

template <class Spec>
SetIterationResult iterate_array(const Type& t, const Spec& spec, SrcSpan loc) {
  // An array without axes has nothing to enumerate and is refused, even if its element type could
  // be iterated by itself.
  if (spec.shape.empty()) return refuse(t, loc);
  // The walk covers all axes at once: a 3 by 4 tensor of floats gives a set of floats, not of
  // rows.
  return SetIteration{set_of(spec.element), SetDict(sd::TensorLike{*TensorLikeSpec::of(t), spec.element.inner})};
}

SetIterationResult iterate_tuple(const ty::Tuple& tuple, SrcSpan loc) {
  auto parts = CORVANE_TRY(check_product_domains(tuple.components, loc));
  std::vector<SetDict> dicts;
  std::vector<LType> elements;
  dicts.reserve(parts.size());
  elements.reserve(parts.size());
  for (auto& part : parts) {
    // Read before the next line moves the evidence away. As the type comes from the evidence, a
    // natural component counts as static here even where iterating that scalar alone would keep
    // its stage.
    elements.emplace_back(set_dict_element_type(part.second));
    dicts.push_back(std::move(part.second));
  }
  return SetIteration{set_of(LType(tuple_of(std::move(elements)))), SetDict(sd::Product{std::move(dicts)})};
}

SetIterationResult iterate_element_of(const Type& t, const ty::ElementOf& e, SrcSpan loc) {
  const auto* set = type_of(e.set).dyn<ty::Set>();
  if (!set) return refuse(t, loc);
  // Goes through the public entry, not iterate, so this step counts towards the depth and a
  // failure gains a frame for the element type as well as one for the ElementOf.
  return typing_check_set_iteration(set->element.inner, loc);
}

SetIterationResult iterate(const Type& t, SrcSpan loc) {
  switch (t.kind()) {
    case K::Scalar: {
      const auto& s = t.as<ty::Scalar>();
      if (s.kind != ScalarKind::Binary && s.kind != ScalarKind::Natural) return refuse(t, loc);
      // A binary scalar widens to Natural, since the elements are the naturals below it; the set's
      // element type keeps the scalar's stage, which the evidence does not record.
      return SetIteration{set_of(LType(scalar(s.mode, ScalarKind::Natural))), SetDict(sd::FromNatural{})};
    }
    case K::Tensor:
      return iterate_array(t, t.as<ty::Tensor>().spec, loc);
    case K::Jagged:
      return iterate_array(t, t.as<ty::Jagged>().spec, loc);
    case K::Tuple:
      return iterate_tuple(t.as<ty::Tuple>(), loc);
    case K::Set:
      return SetIteration{t, SetDict(sd::Set{t.as<ty::Set>().element.inner})};
    case K::RangeNat:
      return SetIteration{set_of(LType(t)), SetDict(sd::RangeNat{t.as<ty::RangeNat>().upper_bound})};
    case K::ElementOf:
      return iterate_element_of(t, t.as<ty::ElementOf>(), loc);
    case K::PartialDict:
    case K::TotalDict: {
      // Dereferenced without a test because just the two dictionary kinds reach this case.
      const DictView d = *dict_view(t);
      return SetIteration{set_of(*d.value), SetDict(sd::Dict{d.key->inner, d.value->inner})};
    }
    case K::Bool:
    case K::String:
    case K::LiteralString:
    case K::CategoryLabel:
    case K::Arrow:
    case K::Comparison:
    case K::Slice:
    case K::Bottom:
      return refuse(t, loc);
  }
  // The switch has no default, so compilers can warn when a new kind is not listed; this throw is
  // for a value outside the listed kinds.
  throw InternalError("iteration as a set: type of an unknown kind");
}

}  // namespace

// The guard is held while components and elements are checked, so nested calls add up. For a tuple
// holding a float scalar, the refusal gets the scalar's frame first, then the tuple's.
SetIterationResult typing_check_set_iteration(const Type& t, SrcSpan loc) {
  NestingGuard guard;
  return with_frame(iterate(t, loc), frame::CheckFoldable{t, loc});
}

Result<std::vector<SetIteration>, TypingError> check_product_domains(const std::vector<LType>& components,
                                                                     SrcSpan loc) {
  std::vector<SetIteration> out;
  out.reserve(components.size());
  // The first failure returns at once and drops the results gathered so far. No frame is added
  // here; for a tuple type the enclosing typing_check_set_iteration adds it.
  for (const LType& c : components) out.push_back(CORVANE_TRY(typing_check_set_iteration(c.inner, loc)));
  return out;
}

}  // namespace corvane::typing
