// Records encoded straight to bytes against the message route (to_message,
// then encode_to_vec), straight and through a growing buffer: the same
// bytes for edge functions, variables and constraints, an instance with
// every part, and seeded instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <type_traits>

#include "zelqa/record_encoding.h"
#include "zelqa/tests/moving_buffer.h"
#include "zelqa/tests/test_util.h"

namespace zelqa {
namespace record_encoding_test {

using namespace zelqa::fixtures;
constexpr double inf = std::numeric_limits<double>::infinity();
// The smallest positive double. It is not zero, so Coefficient accepts it, and the random
// coefficients below rely on that.
constexpr double denormal = std::numeric_limits<double>::denorm_min();

// Both routes from copies of one record, and for an instance also the
// growing buffer's. Returns how many times that buffer was asked for room.
template <class Record>
int expect_same_bytes(const Record& record, const std::string& what) {
  // Both routes consume the record they are given, so each gets a copy of its own and the caller's
  // record stays usable for further runs.
  Record for_message = record;
  const std::string expected = encode_to_vec(std::move(for_message).to_message());
  EXPECT_EQ(encode_record_to_string(Record(record)), expected) << what;
  // The branch is compiled for Instance alone; for a function, a variable or a constraint it is
  // discarded, and the count returned is 0.
  if constexpr (std::is_same_v<Record, Instance>) {
    MovingBuffer buffer;
    encode_record(Record(record), buffer);
    // Reading bytes() also checks that the encoder called finish(), which trims the buffer from
    // its capacity to the size written. Without that trim the filler bytes at the end would make
    // the comparison fail.
    EXPECT_EQ(buffer.bytes(), expected) << what << " (growing buffer)";
    return buffer.calls();
  }
  return 0;
}

// The tests start from this and then write to the fields directly. No builder check runs after
// that, so hints and dependencies may name ids that do not exist, which is fine for a comparison
// of bytes.
Instance empty_instance() {
  return Instance::builder().sense(Sense::Minimize).objective(Function()).decision_variables({}).constraints({})
      .build()
      .value();
}

// The result is unwrapped at once, so callers pass a kind and a bound that create() accepts
// together. The default bound [0, 1] serves all five kinds.
DecisionVariable variable(std::uint64_t id, Kind kind = Kind::Continuous, Bound bound = Bound{0, 1}) {
  return DecisionVariable::create(VariableID(id), kind, bound, std::nullopt, ATol(1e-6)).value();
}

// Terms stored as given, bypassing the arithmetic that never leaves a zero
// behind: the conversion still has to write a stored -0.0 as +0.0 where it
// is a singular field and as its bits where it is a packed one.
Function linear_with(std::initializer_list<std::pair<std::optional<std::uint64_t>, double>> terms) {
  LinearTerms m;
  // A missing id selects the key of the constant. The list {4, 2}, {nullopt, 7}, {5, -1} therefore
  // stands for 2*x4 + 7 - x5, entered in that order.
  for (auto [id, c] : terms) m.emplace(id ? LinearTermKey::variable(VariableID(*id)) : LinearTermKey::constant(), c);
  return Function::linear(std::move(m));
}

TEST(RecordEncoding, EdgeFunctions) {
  // The largest id, 2^64 - 1, takes ten bytes as a varint, the longest form there is.
  const std::uint64_t big = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* what;
    Function f;
  };
  // Varints carry seven bits a byte, so among the ids below 127 still takes one byte, 128 takes
  // two, 2^35 takes six and the largest id ten. An encoder that computes sizes ahead of writing
  // has to get each of these right, or the enclosing lengths are off.
  Case cases[] = {
      {"zero", Function()},
      {"a constant", cst(-2.5)},
      {"an empty linear function", lin({})},
      {"a linear constant alone", lin({}, 3)},
      {"the constant stored first, then terms", linear_with({{std::nullopt, 1}, {4, 2}, {5, -1}})},
      {"the constant stored between terms", linear_with({{4, 2}, {std::nullopt, 7}, {5, -1}})},
      {"variable 0 and ids of every varint length", lin({{0, 1}, {127, 2}, {128, 3}, {1ull << 35, 4}, {big, 5}})},
      {"a stored -0.0 coefficient and constant", linear_with({{3, -0.0}, {std::nullopt, -0.0}})},
      {"denormal, huge and negative coefficients", lin({{1, denormal}, {2, -1e308}, {3, -denormal}}, 1e-300)},
      {"pairs only", quad({{{1, 2}, 3}, {{2, 2}, -1}})},
      {"pairs with variables and a constant", quad({{{}, 0.5}, {{0, 7}, 3}, {{9}, 2}, {{0}, -1}})},
      {"a quadratic with a linear part of a constant alone", quad({{{1, 2}, 3}, {{}, -0.0}})},
      {"a quadratic with degree-one terms only", quad({{{1}, 3}, {{big}, 4}})},
      {"a pair coefficient of -0.0 keeps its bits", quad({{{1, 2}, -0.0}, {{3}, -0.0}})},
      {"an empty quadratic", quad({})},
      {"monomials of every degree", poly({{{}, 1}, {{0}, 2}, {{1, 1}, 3}, {{1, 2, 3}, 4}, {{big, big, 5, 6}, -5}})},
      {"a monomial coefficient of -0.0", poly({{{1, 2, 3}, -0.0}, {{}, -0.0}})},
      {"an empty polynomial", poly({})},
  };
  for (auto& c : cases) expect_same_bytes(c.f, c.what);
}

TEST(RecordEncoding, EdgeVariablesAndConstraints) {
  std::vector<std::pair<const char*, DecisionVariable>> variables;
  // The five entries share one label, so a failure here names the group and not the kind.
  for (Kind k : {Kind::Continuous, Kind::Integer, Kind::Binary, Kind::SemiContinuous, Kind::SemiInteger})
    variables.emplace_back("each kind", variable(3, k, Bound{0, 1}));
  variables.emplace_back("id 0, a bound of -0.0 and +infinity", variable(0, Kind::Continuous, Bound{-0.0, inf}));
  variables.emplace_back("an unbounded variable", variable(1 << 20, Kind::Continuous, Bound{-inf, inf}));
  DecisionVariable named = variable(5);
  named.name = "";
  named.description = "";
  // Zero, both ends of the negative range and 300, which no longer fits into one varint byte, all
  // sit in one list.
  named.subscripts = {0, -1, std::numeric_limits<std::int64_t>::min(), 300};
  named.parameters = {{"", "v"}, {"k", ""}, {"subscripts", "[0, -1]"}};
  variables.emplace_back("empty name and description, negative subscripts, empty key and value", named);
  // The variable is copied into the list each time, so it can be changed and added again: the
  // entry with -0.0 is not touched by the later assignment of 0.0.
  DecisionVariable fixed = variable(6, Kind::Continuous, Bound{-1, 1});
  fixed.substituted_value = -0.0;
  variables.emplace_back("a substituted -0.0 keeps its bits", fixed);
  fixed.substituted_value = 0.0;
  variables.emplace_back("a substituted 0.0 is still written", fixed);
  for (auto& [what, v] : variables) expect_same_bytes(v, what);

  // With every field at its default there is hardly anything to write, which tests that both
  // routes agree on what is left out and what is written all the same.
  Constraint bare;
  expect_same_bytes(bare, "a constraint with every field at its default");
  Constraint full;
  // An id of 2^40 needs 41 bits and so six varint bytes.
  full.id = ConstraintID(1ull << 40);
  full.equality = Equality::LessThanOrEqualToZero;
  // All three degrees at once: 3*x1*x2 - x4 + 2, so the quadratic carries a linear part with a
  // constant of its own.
  full.function = quad({{{1, 2}, 3}, {{4}, -1}, {{}, 2}});
  full.name = "capacity";
  full.description = "d";
  full.subscripts = {-5, 5};
  full.parameters = {{"forall.i", "3"}};
  expect_same_bytes(full, "a constraint with every field");
}

// An instance whose every field holds something, defaults and edges included.
Instance instance_with_every_part() {
  Instance inst = empty_instance();
  inst.sense = Sense::Maximize;
  inst.objective = poly({{{1, 2, 3}, 2}, {{}, -1}});
  DecisionVariable a = variable(1, Kind::Binary);
  a.name = "x";
  a.subscripts = {7};
  a.parameters = {{"subscripts", "[7]"}};
  inst.decision_variables.emplace(a.id, a);
  // Inserted after variable 1 although its id is smaller, with a lower bound of -0.0.
  inst.decision_variables.emplace(VariableID(0), variable(0, Kind::Integer, Bound{-0.0, 10}));
  Constraint c;
  c.id = ConstraintID(2);
  c.function = lin({{1, 2}}, -1);
  c.name = "c";
  inst.constraints.emplace(c.id, c);
  // This constraint is added untouched, next to one with an id, a function and a name.
  Constraint c0;
  inst.constraints.emplace(c0.id, c0);
  RemovedConstraint removed;
  removed.constraint.id = ConstraintID(9);
  removed.constraint.function = cst(4);
  removed.removed_reason = "fixed";
  removed.removed_reason_parameters = {{"by", "presolve"}};
  inst.removed_constraints.emplace(removed.constraint.id, removed);
  // A removed constraint without a reason or parameters, beside one that has both.
  RemovedConstraint unexplained;
  unexplained.constraint.id = ConstraintID(10);
  inst.removed_constraints.emplace(unexplained.constraint.id, unexplained);
  NamedFunction nf;
  nf.id = NamedFunctionID(0);
  nf.function = lin({{0, 1}});
  nf.subscripts = {-2};
  nf.parameters = {{"p", "q"}};
  nf.name = "f";
  nf.description = "";
  inst.named_functions.emplace(nf.id, nf);
  // A dependency on the zero function is still an entry of the map and has to appear in the bytes,
  // like the one beside it that holds 2*x0.
  inst.decision_variable_dependency.emplace(VariableID(0), Function());
  inst.decision_variable_dependency.emplace(VariableID(1), lin({{0, 2}}));
  inst.constraint_hints.one_hot_constraints.push_back({ConstraintID(0), {VariableID(0), VariableID(1)}});
  // A one-hot without variables, following one that has two.
  inst.constraint_hints.one_hot_constraints.push_back({ConstraintID(2), {}});
  inst.constraint_hints.sos1_constraints.push_back({ConstraintID(0), {ConstraintID(2), ConstraintID(0)}, {}});
  // The pointer below refers into this message and is set anew for each entry; the finished
  // message is copied into the instance afterwards.
  v1::ParameterValues parameters;
  auto* value = parameters.add_values();
  value->set_key(0);
  value->set_value(-0.0);
  value = parameters.add_values();
  value->set_key(3);
  value->set_value(1.5);
  inst.parameters = parameters;
  v1::InstanceDescription description;
  description.set_name("");
  description.add_authors("");
  description.add_authors("someone");
  description.set_created_by("test");
  inst.description = description;
  return inst;
}

TEST(RecordEncoding, AnInstanceWithEveryPart) {
  expect_same_bytes(instance_with_every_part(), "every part");
  expect_same_bytes(empty_instance(), "the minimal instance");
}

// First the buffer fails, then the same instance is encoded for real. This order lets the second
// step prove that the failure left nothing missing: the bytes must equal those of a copy taken at
// the start.
TEST(RecordEncoding, TheRecordIsConsumedAndAFailingBufferLeavesItWhole) {
  Instance inst = instance_with_every_part();
  Instance copy = inst;
  const std::string expected = encode_to_vec(std::move(copy).to_message());
  // std::move is a mere cast, and the encoder takes the instance by reference. Whether its parts
  // are still there afterwards thus depends on when the encoder begins to use them up, which the
  // next check looks at.
  EXPECT_THROW(encode_record(std::move(inst), [](std::size_t) -> char* { throw std::bad_alloc(); }), std::bad_alloc);
  ASSERT_EQ(inst.decision_variables.size(), 2u) << "the buffer is asked for before any part is written";
  std::string out;
  // The callback is told the total size and returns room for that many bytes. Comparing the whole
  // string afterwards also proves the size exact, since bytes too many would remain as trailing
  // zeros.
  encode_record(std::move(inst), [&out](std::size_t size) {
    out.resize(size);
    return out.data();
  });
  EXPECT_EQ(out, expected);
  // The encoder releases the parts it has written, so after success the maps are empty and the
  // objective, a polynomial before, is the zero function.
  EXPECT_TRUE(inst.decision_variables.empty() && inst.constraints.empty() && inst.removed_constraints.empty() &&
              inst.named_functions.empty() && inst.decision_variable_dependency.empty());
  EXPECT_EQ(inst.objective.kind(), Function::Kind::Zero);
}

// Variables, or constraints, larger than the room first guessed for them
// make the buffer grow while they are written, several times; a buffer that
// fails, first or while growing, stops the encoding with its exception, the
// first time before anything is freed.
TEST(RecordEncoding, AGrowingBufferGrowsAndItsFailuresPropagate) {
  Instance large_variables = instance_with_every_part();
  // Ids start at 100 to stay clear of variables 0 and 1, which the instance already has. The
  // descriptions alone add up to 40*200 + 37*780 = 36860 bytes.
  for (std::uint64_t i = 0; i < 40; ++i) {
    DecisionVariable v = variable(100 + i, Kind::Integer, Bound{-5, 5});
    // Neighbouring texts differ in letter and length, so bytes that land in the wrong place after
    // a move of the buffer show up in the comparison.
    v.description = std::string(200 + 37 * i, static_cast<char>('a' + i % 26));
    v.subscripts = {static_cast<std::int64_t>(i), -1};
    large_variables.decision_variables.emplace(v.id, std::move(v));
  }
  Instance large_constraints = instance_with_every_part();
  for (std::uint64_t i = 0; i < 40; ++i) {
    Constraint c;
    c.id = cid(100 + i);
    c.function = lin({{1, 0.5 + static_cast<double>(i)}, {2, -1}}, -3);
    // Here the names carry the bulk, 40*300 + 41*780 = 43980 bytes, while the variables stay
    // small, so the growth happens in the constraints.
    c.name = std::string(300 + 41 * i, static_cast<char>('a' + i % 26));
    c.subscripts = {static_cast<std::int64_t>(i)};
    large_constraints.constraints.emplace(c.id, std::move(c));
  }
  for (const Instance* inst : {&large_variables, &large_constraints}) {
    const std::string what = inst == &large_variables ? "variables larger than guessed" : "constraints larger than guessed";
    // Three calls mean the first request and at least two more. The loop below needs this: with
    // fewer calls, a buffer set to fail at call 2 would never throw.
    EXPECT_GE(expect_same_bytes(*inst, what), 3) << what;
    for (int fail_at : {0, 1, 2}) {
      // Each failure gets a fresh copy, because a buffer failing at call 1 or 2 may leave the
      // instance partly used up.
      Instance copy = *inst;
      MovingBuffer failing(fail_at);
      EXPECT_THROW(encode_record(std::move(copy), failing), std::bad_alloc) << what << ", failing at call " << fail_at;
      // The counts are compared for the first call alone, when nothing has been written yet. Later
      // failures promise the exception, not an intact instance.
      if (fail_at == 0) {
        EXPECT_EQ(copy.decision_variables.size(), inst->decision_variables.size()) << what;
        EXPECT_EQ(copy.constraints.size(), inst->constraints.size()) << what;
      }
    }
  }
}

// Constraints are written in one pass, each length after its fields,
// unless they are large: lengths of one and two bytes at every level
// (the constraint, its function, its linear part), fields moved up by a
// late length, and constraints on both sides of the largest one so written.
TEST(RecordEncoding, ConstraintLengthsOnBothSidesOfAByte) {
  struct Case {
    std::size_t terms;
    std::size_t name;
    // Ids count up from here and set the varint size within each term: 1 takes one byte, 2^14
    // three, 2^21 four and 2^28 five. This shifts the lengths without changing the number of
    // terms.
    std::uint64_t first_id;
  };
  // A protobuf length takes one byte up to 127 and two from 128 on, so names of 126 and 127
  // characters and the counts around 6 to 9 terms lie near that step at different levels. Towards
  // the end the size itself matters: 2000 coefficients alone take 16000 bytes.
  const Case cases[] = {
      {0, 0, 1},       {0, 126, 1},     {0, 127, 1},  {1, 0, 1},   {1, 100, 1},      {6, 0, 1},
      {7, 0, 1},       {8, 0, 1},       {9, 40, 1},   {6, 0, 1u << 28}, {8, 0, 1u << 14}, {40, 3, 5},
      {150, 0, 1},     {170, 10, 1},    {180, 0, 1},  {190, 0, 1u << 21}, {400, 0, 1}, {2000, 0, 1},
  };
  Instance inst = empty_instance();
  std::uint64_t id = 0;
  for (const Case& c : cases) {
    Constraint row;
    row.id = cid(id++);
    LinearTerms terms;
    for (std::size_t k = 0; k < c.terms; ++k)
      terms.emplace(LinearTermKey::variable(VariableID(c.first_id + k)), 0.25 + static_cast<double>(k));
    // Odd counts also get a constant, so 7 terms become 8 entries while 8 terms stay 8.
    if (c.terms % 2 == 1) terms.emplace(LinearTermKey::constant(), -2);
    if (c.terms == 0) {
      // Without terms the function is the constant 3, except in the row with the name of 127
      // characters, which has the zero function.
      row.function = c.name == 127 ? Function() : Function::constant(Coefficient::try_from(3).value());
    } else {
      row.function = Function::linear(std::move(terms));
    }
    row.name = std::string(c.name, 'n');
    row.parameters = {{"forall.0", std::to_string(c.terms)}, {"forall.1", "x"}};
    row.subscripts = {static_cast<std::int64_t>(c.terms), -1};
    inst.constraints.emplace(row.id, std::move(row));
  }
  expect_same_bytes(inst, "constraints around the length boundaries");
}

// A seeded instance: a few variables of every kind, functions of every
// kind over them with coefficients of mixed magnitude, constraints,
// removed constraints, named functions, dependencies and hints.
class RandomInstance {
 public:
  // One seed gives one sequence of draws, so a failing seed can be run again. The engine's numbers
  // are fixed by the C++ standard, but the distributions' results are not, so another standard
  // library may build other instances from the same seed.
  explicit RandomInstance(std::uint64_t seed) : rng_(seed) {}

  // Variables come first, because the functions and hints draw from the ids collected here. Those
  // ids stay in the object, so each instance is made by a new one. Adding or moving a draw changes
  // everything that is drawn after it.
  Instance make() {
    Instance inst = empty_instance();
    inst.sense = pick(2) ? Sense::Maximize : Sense::Minimize;
    // Between 0 and 11 variables; with none, some_id() makes up ids instead.
    const std::uint64_t n = pick(12);
    for (std::uint64_t i = 0; i < n; ++i) {
      // In one of three cases the index is multiplied by 1000, which mixes short and long varints.
      // The ids stay distinct, since plain ones end at 11 and multiplied ones, apart from 0, start
      // at 1000.
      const std::uint64_t id = i * (pick(3) ? 1 : 1000);
      inst.decision_variables.emplace(VariableID(id), random_variable(id));
      ids_.push_back(id);
    }
    inst.objective = function();
    // The bound is drawn once, in the loop's initializer; drawn in the condition it would change
    // at each step.
    for (std::uint64_t k = 0, m = pick(6); k < m; ++k) {
      Constraint c = constraint(k);
      inst.constraints.emplace(c.id, std::move(c));
    }
    for (std::uint64_t k = 0, m = pick(3); k < m; ++k) {
      RemovedConstraint r;
      // Ids from 100 on keep the removed constraints apart from the active ones, which get 0 to 4.
      r.constraint = constraint(100 + k);
      if (pick(2)) r.removed_reason = "reason";
      r.removed_reason_parameters = parameters();
      inst.removed_constraints.emplace(r.constraint.id, std::move(r));
    }
    for (std::uint64_t k = 0, m = pick(3); k < m; ++k) {
      NamedFunction nf;
      nf.id = NamedFunctionID(k);
      nf.function = function();
      nf.subscripts = subscripts();
      nf.parameters = parameters();
      if (pick(2)) nf.name = "nf";
      inst.named_functions.emplace(nf.id, std::move(nf));
    }
    if (!ids_.empty() && pick(2)) inst.decision_variable_dependency.emplace(VariableID(ids_[0]), function());
    // The constraint id is any of 0 to 3, whether or not such a constraint was made.
    if (pick(2)) inst.constraint_hints.one_hot_constraints.push_back({ConstraintID(pick(4)), variable_set()});
    if (pick(3) == 0) inst.constraint_hints.sos1_constraints.push_back({ConstraintID(pick(4)), {}, variable_set()});
    return inst;
  }

 private:
  // Gives 0 to n - 1, so n must be at least 1: for 0 the upper end would wrap around to the
  // largest value. As a condition, pick(2) holds half the time and pick(3) == 0 a third.
  std::uint64_t pick(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng_); }

  double coefficient() {
    // Drawn a quarter of the time. None of these is zero, infinite or NaN, so
    // Coefficient::try_from accepts them.
    static const double special[] = {1, -1, 0.5, 1e-300, -1e300, denormal, 3.25, -7};
    if (pick(4) == 0) return special[pick(8)];
    return std::uniform_real_distribution<double>(-1e6, 1e6)(rng_);
  }

  // Without variables the id comes from 0 to 299, which still covers varints of one and two bytes.
  VariableID some_id() { return VariableID(ids_.empty() ? pick(300) : ids_[pick(ids_.size())]); }

  DecisionVariable random_variable(std::uint64_t id) {
    static const Kind kinds[] = {Kind::Continuous, Kind::Integer, Kind::Binary, Kind::SemiContinuous,
                                 Kind::SemiInteger};
    static const Bound bounds[] = {{0, 1}, {-inf, inf}, {-5, 5}, {0, inf}};
    DecisionVariable v = variable(id, kinds[pick(5)], bounds[pick(4)]);
    if (pick(2)) v.name = pick(2) ? "x" : "";
    v.subscripts = subscripts();
    v.parameters = parameters();
    if (pick(4) == 0) v.description = "description";
    return v;
  }

  std::vector<std::int64_t> subscripts() {
    std::vector<std::int64_t> out;
    // Up to three values from -100 to 299, so negative ones occur often.
    for (std::uint64_t k = 0, m = pick(4); k < m; ++k) out.push_back(static_cast<std::int64_t>(pick(400)) - 100);
    return out;
  }

  Parameters parameters() {
    Parameters out;
    // Keys are zero to two letters long, so two draws can give the same key and the map may end up
    // smaller than m.
    for (std::uint64_t k = 0, m = pick(3); k < m; ++k) out.emplace(std::string(pick(3), 'k'), std::string(pick(3), 'v'));
    return out;
  }

  absl::btree_set<VariableID> variable_set() {
    absl::btree_set<VariableID> out;
    // The set drops repeated ids, so three draws may leave fewer than three variables.
    for (std::uint64_t k = 0, m = pick(4); k < m; ++k) out.insert(some_id());
    return out;
  }

  Constraint constraint(std::uint64_t id) {
    Constraint c;
    c.id = ConstraintID(id);
    c.equality = pick(2) ? Equality::EqualToZero : Equality::LessThanOrEqualToZero;
    c.function = function();
    if (pick(2)) c.name = "c";
    c.subscripts = subscripts();
    c.parameters = parameters();
    return c;
  }

  // Built by the SDK's own arithmetic, so terms cancel and kinds promote as
  // in a compilation.
  Function function() {
    // A third of the functions start from zero and the others from a constant, so both kinds also
    // occur on their own when no term follows.
    Function f = pick(3) == 0 ? Function() : Function::constant(Coefficient::try_from(coefficient()).value());
    for (std::uint64_t k = 0, m = pick(8); k < m; ++k) {
      Function term = Function::variable(some_id());
      // Zero to three further factors give terms of degree one to four, covering linear, quadratic
      // and higher forms.
      const std::uint64_t degree = pick(4);
      for (std::uint64_t d = 0; d < degree; ++d) {
        // If the arithmetic refuses a step, the unfinished term is dropped and the sum so far, a
        // valid function, is returned.
        if (!term.mul_in_place(Function::variable(some_id())).ok()) return f;
      }
      if (!term.mul_in_place(Function::constant(Coefficient::try_from(coefficient()).value())).ok()) return f;
      if (!f.add_in_place(std::move(term)).ok()) return f;
    }
    return f;
  }

  std::mt19937_64 rng_;
  // Ids of the variables made so far; function() and variable_set() choose from them through
  // some_id().
  std::vector<std::uint64_t> ids_;
};

TEST(RecordEncoding, SeededInstances) {
  // The seed goes into the failure text, so that the instance can be built again on its own.
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    expect_same_bytes(RandomInstance(seed).make(), "seed " + std::to_string(seed));
  }
}

}  // namespace record_encoding_test
}  // namespace zelqa
