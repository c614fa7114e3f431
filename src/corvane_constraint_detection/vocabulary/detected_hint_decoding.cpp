// The detected-hint values read back from extracted terms.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/inlined_vector.h>

#include "corvane_constraint_detection/vocabulary/detected_hint_terms.h"
#include "corvane_constraint_detection/vocabulary/hint_tree_parts.h"
#include "corvane_sarvik/node_decoding.h"
#include "corvane_sarvik/term/leaf_terms.h"
#include "corvane_sarvik/term/list_decode.h"
#include "corvane_sarvik/vec_repr.h"

namespace corvane::sarvik_conversion {
namespace {

using detection::ConstraintInstances;
using detection::HintCondition;
using detection::HintExpr;
using detection::Variables;
using sarvik::TermDag;
using sarvik::TermId;
using sarvik_ast::AnalysisUniverse;

// Reads each element afresh, with no table of values already seen. The `Variables` decoder calls
// `vec_from_term` itself instead, so that it can pass an element reader that remembers subscripts.
ConversionResult<std::vector<HintExpr>> exprs_from_term(const TermDag& dag, TermId id) {
  return vec_from_term(exprs_list_sort(), dag, id, &cvexpr_from_term<AnalysisUniverse>);
}

// Called for a family before its body is put on the stack, so a condition that fails to decode
// ends the whole read with the body untouched.
ConversionResult<std::vector<HintCondition>> conditions_from_term(const TermDag& dag, TermId id) {
  return vec_from_term(conditions_list_sort(), dag, id, &condition_from_term<AnalysisUniverse>);
}

using detection::SeenParts;
using detection::TreeFrame;
using detection::TreeParts;

// The value of the part `id`: the one read before, or else `read()`, kept
// when it succeeds (a failure is met again at its next reading).
template <class T, class Read>
ConversionResult<T> once(SeenParts<TermId, T>& seen, TermId id, Read read) {
  // A hit is returned as a copy, so the table keeps its own value for the next reading of the same
  // term.
  if (const T* found = seen.find(id)) return *found;
  T value = CORVANE_TRY(read());
  seen.add(id, value);
  return value;
}

// The two recursive types share one shape: leaves, a Union of two parts
// and a Family of conditions over a body, at the variant positions
// `kUnion` and `kFamily` of `shapes`. The tree is read on an explicit
// stack, each part before the next one is looked at; `leaf` reads every
// other variant. A sub-term met again is the value read the first time.
template <class T, std::size_t kUnion, std::size_t kFamily, std::size_t N, class Leaf>
ConversionResult<T> tree_from_term(const TermDag& dag, TermId root, const std::array<VariantShape, N>& shapes,
                                   std::string_view type_name, Leaf leaf) {
  using Frame = TreeFrame<TermId>;
  // A leaf at the root (an SOS1 hint's ConstrsEmpty, a one-variable
  // hint) needs neither stack nor table.
  VariantMatch top = CORVANE_TRY(read_enum(dag, root, std::span<const VariantShape>(shapes), type_name));
  if (top.index != kUnion && top.index != kFamily) return leaf(top);
  // The root is the first term read below; it is not read twice.
  std::optional<VariantMatch> root_match = top;
  // Eight frames fit without a heap allocation. Each union nested on the left leaves two more
  // frames waiting, its join and its right part, so three levels peak at 1 + 2 * 3 = 7 frames and
  // a fourth, at 9, spills to the heap.
  absl::InlinedVector<Frame, 8> pending;
  pending.push_back({root, Frame::Step::Read, {}});
  TreeParts<TermId, T> parts;
  while (!pending.empty()) {
    // Moved out before the pop, because a JoinFamily frame owns its decoded conditions and the
    // pushes below may reallocate the stack.
    Frame frame = std::move(pending.back());
    pending.pop_back();
    // A join frame is completed from the parts already read, and a term that has a value takes
    // that value; either way there is nothing left to match. In a union of x with x, the second x
    // stops here and `leaf` runs for it once.
    if (parts.join(frame.node, frame) || parts.reuse(frame.node)) continue;
    // The first pass is sure to be the root, since the stack starts with that one frame and
    // `parts` is empty. The exchange clears `root_match` in the same step; if it stayed set, every
    // later term would be taken for the root.
    VariantMatch match =
        root_match ? *std::exchange(root_match, std::nullopt)
                   : CORVANE_TRY(read_enum(dag, frame.node, std::span<const VariantShape>(shapes), type_name));
    const std::span<const TermId>& args = *match.args;
    if (match.index == kUnion) {
      // Pushed in reverse of the order they run: args[0] is popped first, then args[1], and the
      // join last, once both parts have values. This also makes an error in the left part the one
      // returned when both are bad.
      pending.push_back({frame.node, Frame::Step::JoinUnion, {}});
      pending.push_back({args[1], Frame::Step::Read, {}});
      pending.push_back({args[0], Frame::Step::Read, {}});
    } else if (match.index == kFamily) {
      std::vector<HintCondition> conditions = CORVANE_TRY(conditions_from_term(dag, args[0]));
      // The conditions wait in the join frame while the body, pushed above it, is read with all
      // its own parts.
      pending.push_back({frame.node, Frame::Step::JoinFamily, std::move(conditions)});
      pending.push_back({args[1], Frame::Step::Read, {}});
    } else {
      // `leaf` sees only variants other than the union and the family, here and for a root leaf,
      // so the callers' lambdas have no case for those two.
      parts.finish(frame.node, CORVANE_TRY(leaf(match)));
    }
  }
  return parts.take_root();
}

// A row's position is the `index` that `from_term` switches on, and its number is how many
// arguments that case may index. Reordering the rows means renumbering the cases.
constexpr std::array<VariantShape, 3> kDomainShapes{{
    {"Single", "Single", 0},
    {"Family", "Family", 2},
    {"Instantiated", "Instantiated", 1},
}};

// The positions are used as bare numbers below: 1 and 2 are the template arguments for the union
// and the family, and 3 is tested in the leaf reader as the variant without arguments.
constexpr std::array<VariantShape, 4> kInstancesShapes{{
    {"ConstrsInstance", "Instance", 1},
    {"ConstrsUnion", "Union", 2},
    {"ConstrsFamily", "Family", 2},
    {"ConstrsEmpty", "Empty", 0},
}};

// The order differs from the instances' table: here the family is at 1 and the union at 3, hence
// `tree_from_term<Variables, 3, 1>`. With the two swapped, a family's condition list would be read
// as a part of a union.
constexpr std::array<VariantShape, 4> kVariablesShapes{{
    {"VarsVar", "Var", 2},
    {"VarsFamily", "Family", 2},
    {"VarsSet", "Set", 1},
    {"VarsUnion", "Union", 2},
}};

// Position 0 is tested by number and any other is read as Sos1 with three arguments, so a further
// row needs its own branch in `from_term`.
constexpr std::array<VariantShape, 2> kHintShapes{{
    {"OneHot", "OneHot", 2},
    {"Sos1", "Sos1", 3},
}};

}  // namespace

ConversionResult<detection::ConstraintDomain> Term<detection::ConstraintDomain>::from_term(const TermDag& dag,
                                                                                           TermId id) {
  VariantMatch match = CORVANE_TRY(read_enum(dag, id, kDomainShapes, "ConstraintDomain"));
  const std::span<const TermId>& args = *match.args;
  switch (match.index) {
    case 0:
      return detection::ConstraintDomain{detection::ConstraintDomain::Single{}};
    case 1: {
      HintExpr domain = CORVANE_TRY(cvexpr_from_term<AnalysisUniverse>(dag, args[0]));
      HintExpr elements = CORVANE_TRY(cvexpr_from_term<AnalysisUniverse>(dag, args[1]));
      return detection::ConstraintDomain{detection::ConstraintDomain::Family{std::move(domain), std::move(elements)}};
    }
    // Stands for index 2. A row added to `kDomainShapes` without a case of its own would land here
    // and be read as a subscript list.
    default:
      return detection::ConstraintDomain{
          detection::ConstraintDomain::Instantiated{CORVANE_TRY(exprs_from_term(dag, args[0]))}};
  }
}

ConversionResult<detection::ConstraintSource> Term<detection::ConstraintSource>::from_term(const TermDag& dag,
                                                                                           TermId id) {
  const std::span<const TermId>& args = *CORVANE_TRY(read_record(dag, id, "MkConstraintSource", "ConstraintSource", 2));
  std::string name = CORVANE_TRY(Term<std::string>::from_term(dag, args[0]));
  detection::ConstraintDomain domain = CORVANE_TRY(Term<detection::ConstraintDomain>::from_term(dag, args[1]));
  return detection::ConstraintSource{std::move(name), std::move(domain)};
}

ConversionResult<detection::ConstraintSources> Term<detection::ConstraintSources>::from_term(const TermDag& dag,
                                                                                             TermId id) {
  // Sets have no shape table: the head is compared by name, and the number of children of a set-of
  // is free.
  const sarvik::Term& term = dag.get(id);
  if (term.kind() == sarvik::Term::Kind::App) {
    // A set-empty with children does not match and falls through to the error, while a set-of
    // without children gives an empty set through the loop.
    if (term.name() == "set-empty" && term.children().empty()) return detection::ConstraintSources{};
    if (term.name() == "set-of") {
      detection::ConstraintSources out;
      for (TermId element : term.children()) {
        // One element that does not decode fails the whole set; no partial set is returned.
        out.insert(CORVANE_TRY(Term<detection::ConstraintSource>::from_term(dag, element)));
      }
      return out;
    }
  }
  return corvane::err(unexpected("(set-of ...) or (set-empty)", dag, id));
}

ConversionResult<detection::ConstraintInstance> Term<detection::ConstraintInstance>::from_term(const TermDag& dag,
                                                                                               TermId id) {
  const std::span<const TermId>& args =
      *CORVANE_TRY(read_record(dag, id, "MkConstraintInstance", "ConstraintInstance", 2));
  std::string name = CORVANE_TRY(Term<std::string>::from_term(dag, args[0]));
  std::vector<HintExpr> subscripts = CORVANE_TRY(exprs_from_term(dag, args[1]));
  return detection::ConstraintInstance{std::move(name), std::move(subscripts)};
}

ConversionResult<ConstraintInstances> Term<ConstraintInstances>::from_term(const TermDag& dag, TermId id) {
  return tree_from_term<ConstraintInstances, 1, 2>(
      dag, id, kInstancesShapes, "ConstraintInstances",
      [&](const VariantMatch& match) -> ConversionResult<ConstraintInstances> {
        // Tested before the arguments are touched, because ConstrsEmpty has none and args[0] below
        // would be out of range.
        if (match.index == 3) return ConstraintInstances::empty();
        return ConstraintInstances::instance(
            CORVANE_TRY(Term<detection::ConstraintInstance>::from_term(dag, (*match.args)[0])));
      });
}

ConversionResult<Variables> Term<Variables>::from_term(const TermDag& dag, TermId id) {
  // The names and subscripts read so far, by term: the variables of a
  // row's sum share their name and most of their subscripts
  // (x[i, 0] + x[i, 1] + ...), and each is read once.
  SeenParts<TermId, Symbol> names;
  // Both tables live for this one call, so nothing read for one term is carried over to another
  // call.
  SeenParts<TermId, HintExpr> subscripts;
  // The dag parameter goes unused because the lambda already captures the same dag; it is there to
  // fit the element reader that `vec_from_term` calls.
  auto subscript = [&](const TermDag&, TermId at) -> ConversionResult<HintExpr> {
    return once(subscripts, at, [&] { return cvexpr_from_term<AnalysisUniverse>(dag, at); });
  };
  return tree_from_term<Variables, 3, 1>(
      dag, id, kVariablesShapes, "Variables", [&](const VariantMatch& match) -> ConversionResult<Variables> {
        const std::span<const TermId>& args = *match.args;
        // Both leaf variants hold the name in args[0], so it is read before they are told apart.
        // VarsSet must then return before args[1], which it lacks.
        const Symbol name = CORVANE_TRY(once(names, args[0], [&] { return Term<Symbol>::from_term(dag, args[0]); }));
        if (match.index == 2) return Variables::set(name);
        // For x[i, 0] + x[i, 1] with shared terms, four subscripts are looked up but three are
        // decoded: i, 0 and 1.
        return Variables::var(name, CORVANE_TRY(vec_from_term(exprs_list_sort(), dag, args[1], subscript)));
      });
}

ConversionResult<detection::ConstraintHint> Term<detection::ConstraintHint>::from_term(const TermDag& dag,
                                                                                       TermId id) {
  VariantMatch match = CORVANE_TRY(read_enum(dag, id, kHintShapes, "ConstraintHint"));
  const std::span<const TermId>& args = *match.args;
  // Both variants carry the sources first, so they are read once here; the remaining arguments
  // depend on the variant.
  detection::ConstraintSources sources = CORVANE_TRY(Term<detection::ConstraintSources>::from_term(dag, args[0]));
  if (match.index == 0) {
    Variables binary_sum = CORVANE_TRY(Term<Variables>::from_term(dag, args[1]));
    return detection::ConstraintHint{detection::ConstraintHint::OneHot{std::move(sources), std::move(binary_sum)}};
  }
  ConstraintInstances big_m = CORVANE_TRY(Term<ConstraintInstances>::from_term(dag, args[1]));
  Variables variables = CORVANE_TRY(Term<Variables>::from_term(dag, args[2]));
  return detection::ConstraintHint{
      detection::ConstraintHint::Sos1{std::move(sources), std::move(big_m), std::move(variables)}};
}

}  // namespace corvane::sarvik_conversion
