// Ground actions entered straight into the tables. A long list of facts
// through a query-less rule pays for its desugaring, type check, lowering
// and translation action by action, where entering a ground term only
// needs each call's table or primitive: the list is resolved first, with
// nothing changed, then run on one execution state in action order.
// Ground facts (ground_facts.h) are the same plan written call by call.
#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>
#include <absl/container/node_hash_map.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sarvik/driver/egraph.h"
#include "sarvik/driver/ground_facts.h"
#include "sarvik/driver/rule_translator.h"
#include "sarvik/front_end/call_resolution.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-bridge/table_action.h"
#include "support/internal_error.h"

namespace sarvik {

namespace {

// A step's argument: a literal's value, or the result of an earlier step.
// Indices are 32 bits wide, as the engine's ids are: a list of thousands of
// facts holds several of these and a step per node, and at twice the size
// their growth had been a good part of planning it. The value and the step
// share one word, which `literal` tells apart.
struct GroundOperand {
  std::uint32_t raw;
  bool literal;

  static GroundOperand of_literal(Value value) { return GroundOperand{value.raw(), true}; }
  static GroundOperand of_step(std::uint32_t step) { return GroundOperand{step, false}; }
};

// A step's arguments are a run of the plan's one operand list: a vector
// per step cost an allocation per node of a list of thousands of facts.
struct GroundStep {
  enum class Kind : std::uint8_t { Lookup, Apply, Set } kind;
  // The table action's index for Lookup and Set.
  std::uint32_t table;
  // The entry for Apply, whose name a failed call's message gives.
  const PrimitiveEntry* primitive;
  std::uint32_t first_arg;
  std::uint32_t arg_count;
};

// The index as a step's or an operand's. A plan that outgrew them would
// have to hold billions of steps, far beyond memory; were it ever reached,
// a truncated index would silently wire a step to the wrong argument.
std::uint32_t index32(std::size_t index) {
  if (index > std::numeric_limits<std::uint32_t>::max()) {
    throw corvane::InternalError("a ground-facts plan outgrew its 32-bit step indices");
  }
  return static_cast<std::uint32_t>(index);
}

// The operands of one step while its arguments are planned: the
// arguments' own steps come first, so the run is appended at the end.
using StepArgs = absl::InlinedVector<GroundOperand, 4>;
// The sorts of a primitive call's arguments and result, each one the type
// information or a schema holds: a counted copy of each had cost an
// allocation and two atomic updates per call.
using CallSorts = absl::InlinedVector<const SortPtr*, 4>;

bool is_constructor(const Function& function) { return function.decl.subtype == DeclSubtype::Constructor; }

// Sorts are shared: the same pointer is the common case, and comparing
// names builds two strings per argument. Inlined where it is called, once
// per argument of every step: out of line, it had been a call each.
[[gnu::always_inline]] inline bool same(const SortPtr& a, const SortPtr& b) { return a == b || same_sort(a, b); }

}  // namespace

// What a head names, looked up once per distinct name: a list of
// thousands of facts names a handful of functions, and each node
// looked them up again by name in the functions and both primitive
// tables.
struct GroundFacts::Resolved {
  bool primitive;
  const std::vector<PrimitiveEntry>* prims;
  const Function* function;
  // The function's table action, given at its first step.
  std::optional<std::size_t> table;
  // A nullary constructor's result, from its first call on: every later
  // call looks the same row up, so it gives the same value, and a list of
  // facts makes such a call at every empty list and every tag.
  std::optional<std::uint32_t> nullary;
  // The primitive entry chosen for each list of argument and result
  // sorts met so far, by the sorts' identities; none where no entry or
  // several accept them.
  std::vector<std::pair<std::vector<const Sort*>, const PrimitiveEntry*>> choices;
};

// The resolution of facts into steps: the steps and their table actions,
// or none at the first fact the road does not take.
class GroundFacts::Plan {
 public:
  using Head = GroundFacts::Resolved;

  // With `spare`, the plan writes its largest lists into the capacity the
  // instance's last plan left there, and leaves its own there in turn.
  Plan(sarvik_bridge::BackendEGraph& backend, const tsl::ordered_map<std::string, Function>& functions,
       const TypeInfo& type_info, SpareCapacity* spare)
      : backend_(&backend), functions_(&functions), type_info_(&type_info), spare_(spare) {
    if (spare_ == nullptr) return;
    std::unique_ptr<KeptLists> kept = spare_->take<KeptLists>();
    if (kept == nullptr) return;
    steps_ = std::move(kept->steps);
    operands_ = std::move(kept->operands);
    written_ = std::move(kept->written);
    pending_ = std::move(kept->pending);
  }
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
  ~Plan() {
    if (spare_ == nullptr) return;
    try {
      auto kept = std::make_unique<KeptLists>();
      kept->steps = std::move(steps_);
      kept->operands = std::move(operands_);
      kept->written = std::move(written_);
      kept->pending = std::move(pending_);
      kept->steps.clear();
      kept->operands.clear();
      kept->written.clear();
      kept->pending.clear();
      spare_->keep(std::move(kept));
    } catch (...) {
      // Nothing kept: the lists are freed as they would be without a spare.
    }
  }

  bool add(const Action& action) {
    if (action.kind() == Action::Kind::Let) {
      const auto& let = std::get<Action::LetNode>(action.node());
      if (bound_.contains(let.var) || type_info_->is_global(let.var)) return false;
      std::optional<Bound> value = expr(let.expr, nullptr);
      if (!value) return false;
      bound_.emplace(let.var, *value);
      return true;
    }
    // A call standing alone enters its row, a relation's included (its
    // table is a constructor's of a sort of its own).
    if (action.kind() == Action::Kind::Expr) {
      return expr(std::get<Action::ExprNode>(action.node()).expr, nullptr).has_value();
    }
    if (action.kind() != Action::Kind::Set) return false;
    const auto& set = std::get<Action::SetNode>(action.node());
    Head* head = set_head(set.head);
    if (head == nullptr || set.args.size() != head->function->schema.input.size()) return false;
    const Function& function = *head->function;
    StepArgs args;
    for (std::size_t i = 0; i < set.args.size(); ++i) {
      std::optional<Bound> arg = expr(set.args[i], &function.schema.input[i]);
      if (!arg) return false;
      args.push_back(arg->operand);
    }
    std::optional<Bound> value = expr(set.value, &function.schema.output);
    if (!value) return false;
    args.push_back(value->operand);
    push_step(GroundStep::Kind::Set, table_of(*head), nullptr, args);
    return true;
  }

  Head& head_of(std::string_view name) {
    const auto known = heads_.find(absl::string_view(name.data(), name.size()));
    if (known != heads_.end()) return known->second;
    std::string key(name);
    const auto found = functions_->find(key);
    Head head{type_info_->is_primitive(key), type_info_->get_prims(key),
              found == functions_->end() ? nullptr : &found->second, std::nullopt, std::nullopt, {}};
    return heads_.emplace(std::move(key), std::move(head)).first->second;
  }

  // The head of a set: a function that is no constructor.
  Head* set_head(std::string_view name) {
    Head& head = head_of(name);
    if (head.function == nullptr || is_constructor(*head.function) || head.primitive) return nullptr;
    return &head;
  }

  // Facts written call by call: each operand is an entry of `written_`.
  Operand literal_operand(const Literal& lit) { return remember(literal(lit, nullptr)); }

  Operand call_operand(Head& head, std::span<const Operand> args) {
    if (!ok_) return Operand{};
    if (head.primitive) {
      PendingCall pending{&head, {args.begin(), args.end()}};
      pending_.push_back(std::move(pending));
      written_.push_back(Written{GroundOperand::of_step(index32(pending_.size() - 1)), nullptr});
      return Operand{index32(written_.size() - 1)};
    }
    if (head.function == nullptr || !is_constructor(*head.function) ||
        args.size() != head.function->schema.input.size()) {
      return fail();
    }
    if (args.empty() && head.nullary) return Operand{*head.nullary};
    const Function& function = *head.function;
    StepArgs step_args;
    for (std::size_t i = 0; i < args.size(); ++i) {
      std::optional<Bound> arg = use(args[i], &function.schema.input[i]);
      if (!arg) return fail();
      step_args.push_back(arg->operand);
    }
    push_step(GroundStep::Kind::Lookup, table_of(head), nullptr, step_args);
    const Operand done = remember(Bound{GroundOperand::of_step(index32(steps_.size() - 1)), &function.schema.output});
    if (args.empty()) head.nullary = done.index;
    return done;
  }

  Operand expr_operand(const Expr& e) {
    if (!ok_) return Operand{};
    return remember(expr(e, nullptr));
  }

  void bind_operand(std::string name, Operand value) {
    if (!ok_) return;
    std::optional<Bound> bound = use(value, nullptr);
    if (!bound || type_info_->is_global(name)) {
      fail();
      return;
    }
    if (!named_.emplace(std::move(name), *bound).second) fail();
  }

  void set_operands(Head& head, std::span<const Operand> args, std::optional<Operand> value, const Expr* value_expr) {
    if (!ok_) return;
    if (head.function == nullptr || is_constructor(*head.function) || head.primitive ||
        args.size() != head.function->schema.input.size()) {
      fail();
      return;
    }
    const Function& function = *head.function;
    StepArgs step_args;
    for (std::size_t i = 0; i < args.size(); ++i) {
      std::optional<Bound> arg = use(args[i], &function.schema.input[i]);
      if (!arg) {
        fail();
        return;
      }
      step_args.push_back(arg->operand);
    }
    std::optional<Bound> done = value ? use(*value, &function.schema.output) : expr(*value_expr, &function.schema.output);
    if (!done) {
      fail();
      return;
    }
    step_args.push_back(done->operand);
    push_step(GroundStep::Kind::Set, table_of(head), nullptr, step_args);
  }

  void action_operand(const Action& action) {
    if (ok_ && !add(action)) fail();
  }

  bool ok() const { return ok_; }
  Extent extent() const { return Extent{steps_.size(), operands_.size(), written_.size()}; }
  void reserve_more(const Extent& more) {
    steps_.reserve(steps_.size() + more.steps);
    operands_.reserve(operands_.size() + more.operands);
    written_.reserve(written_.size() + more.written);
  }
  bool replay(const Extent& from, const Extent& to, std::span<const GroundFacts::LiteralSwap> swaps) {
    if (!ok_ || !within(from, to)) return false;
    Swaps table;
    // The copy a replay made, replayed in turn with its own calls swapped
    // for literals of the same kinds, passes every check its original
    // passed: its steps, arguments and written operands are the same but
    // for the shift and the swapped values.
    if (last_replay_ && last_replay_->continues(from, to, swaps, *this)) {
      for (std::size_t i = 0; i < swaps.size(); ++i) {
        table.push_back(Swap{last_replay_->raws[i], &swaps[i].literal, std::nullopt});
      }
    } else if (!swapped_literals(from, to, swaps, table) || !replayable(from, to, table)) {
      return false;
    }
    copy_extent(from, to, swaps, table);
    return true;
  }

  std::vector<GroundStep>& steps() { return steps_; }
  const std::vector<GroundOperand>& operands() const { return operands_; }
  std::vector<sarvik_bridge::TableAction>& tables() { return tables_; }

 private:
  // The sort is one the type information or a function's schema holds,
  // both of which outlive the plan: a counted copy per node cost two
  // atomic updates each time a bound variable was read.
  struct Bound {
    GroundOperand operand;
    const SortPtr* sort;
  };

  // A written operand: its value and sort or, with no sort, the primitive
  // call still waiting for its place, its index in `pending_` as the step.
  using Written = Bound;
  struct PendingCall {
    Head* head;
    absl::InlinedVector<Operand, 4> args;
    bool used = false;
  };

  // A swapped literal of a replay, by the value it had; its new value
  // once the copy has interned it.
  struct Swap {
    std::uint32_t raw;
    const Literal* next;
    std::optional<std::uint32_t> next_raw;
  };
  using Swaps = absl::InlinedVector<Swap, 8>;

  static Swap* swapped(Swaps& table, std::uint32_t raw) {
    for (Swap& known : table) {
      if (known.raw == raw) return &known;
    }
    return nullptr;
  }

  // Each swap's literal as the argument of the step its call made, within
  // [from, to), each one once; false for a call that is no such step.
  bool swapped_literals(const Extent& from, const Extent& to, std::span<const GroundFacts::LiteralSwap> swaps,
                        Swaps& table) const {
    for (const GroundFacts::LiteralSwap& swap : swaps) {
      if (swap.call.index < from.written || swap.call.index >= to.written) return false;
      const Written call = written_[swap.call.index];
      if (call.sort == nullptr || call.operand.literal) return false;
      if (call.operand.raw < from.steps || call.operand.raw >= to.steps) return false;
      const GroundStep& step = steps_[call.operand.raw];
      if (step.kind != GroundStep::Kind::Lookup || step.arg_count != 1) return false;
      const GroundOperand arg = operands_[step.first_arg];
      if (!arg.literal || swapped(table, arg.raw) != nullptr) return false;
      table.push_back(Swap{arg.raw, &swap.literal, std::nullopt});
    }
    return true;
  }

  // Whether copying [from, to) with `table` swapped gives the steps writing
  // the alike term would: no primitive call waits there, every literal
  // written there is swapped (a literal of another kind than its swap's
  // could share its raw value, so its sort must be the swap's too), every
  // swap is written there, and every step is a constructor call reaching a
  // swapped literal.
  bool replayable(const Extent& from, const Extent& to, Swaps& table) {
    absl::InlinedVector<char, 8> met(table.size(), 0);
    for (std::size_t w = from.written; w < to.written; ++w) {
      const Written& written = written_[w];
      if (written.sort == nullptr) return false;
      if (!written.operand.literal) continue;
      const Swap* swap = swapped(table, written.operand.raw);
      if (swap == nullptr || written.sort != &literal_sort_of(*swap->next)) return false;
      met[static_cast<std::size_t>(swap - table.data())] = 1;
    }
    if (std::find(met.begin(), met.end(), 0) != met.end()) return false;
    absl::InlinedVector<char, 64> reaches(to.steps - from.steps, 0);
    for (std::size_t k = from.steps; k < to.steps; ++k) {
      const GroundStep& step = steps_[k];
      if (step.kind != GroundStep::Kind::Lookup) return false;
      bool reached = false;
      for (const GroundOperand& arg : std::span(operands_).subspan(step.first_arg, step.arg_count)) {
        if (arg.literal) {
          if (swapped(table, arg.raw) == nullptr) return false;
          reached = true;
        } else if (arg.raw >= from.steps) {
          reached |= reaches[arg.raw - from.steps] != 0;
        }
      }
      if (!reached) return false;
      reaches[k - from.steps] = 1;
    }
    return true;
  }

  // The copy of [from, to) at the end, its literals swapped and interned in
  // the order the written operands meet them, as writing the leaves would;
  // remembered for the next replay to continue from.
  void copy_extent(const Extent& from, const Extent& to, std::span<const GroundFacts::LiteralSwap> swaps,
                   Swaps& table) {
    const std::uint32_t step_shift = index32(steps_.size() - from.steps);
    const std::uint32_t written_shift = index32(written_.size() - from.written);
    const std::uint32_t operand_shift = index32(operands_.size() - from.operands);
    auto moved = [&](GroundOperand operand) {
      if (operand.literal) {
        operand.raw = *swapped(table, operand.raw)->next_raw;
      } else if (operand.raw >= from.steps) {
        operand.raw += step_shift;
      }
      return operand;
    };
    for (std::size_t w = from.written; w < to.written; ++w) {
      Written written = written_[w];
      if (written.operand.literal) {
        Swap& swap = *swapped(table, written.operand.raw);
        if (!swap.next_raw) swap.next_raw = literal_value_of(*swap.next).raw();
        written.sort = &literal_sort_of(*swap.next);
      }
      written_.push_back(Written{moved(written.operand), written.sort});
    }
    for (std::size_t k = from.steps; k < to.steps; ++k) {
      GroundStep step = steps_[k];
      const std::size_t first = step.first_arg;
      step.first_arg = index32(operands_.size());
      steps_.push_back(step);
      for (std::size_t a = first; a < first + step.arg_count; ++a) operands_.push_back(moved(operands_[a]));
    }
    LastReplay next{extent_at(from, step_shift, written_shift, operand_shift), extent(), {}, {}, {}};
    for (std::size_t i = 0; i < swaps.size(); ++i) {
      // Two swaps given one value leave no copy that a replay can continue
      // from: a raw value would stand for both.
      for (std::uint32_t raw : next.raws) {
        if (raw == *table[i].next_raw) {
          last_replay_.reset();
          return;
        }
      }
      next.calls.push_back(swaps[i].call.index + written_shift);
      next.kinds.push_back(swaps[i].literal.kind());
      next.raws.push_back(*table[i].next_raw);
    }
    last_replay_ = std::move(next);
  }

  // The extent a replay wrote: where its copy of `from` begins.
  static Extent extent_at(const Extent& from, std::uint32_t steps, std::uint32_t written, std::uint32_t operands) {
    return Extent{from.steps + steps, from.operands + operands, from.written + written};
  }

  // The last replay's copy: its extent, the calls of its swapped literals
  // and their kinds and values, in the order of the swaps it was given.
  struct LastReplay {
    Extent from;
    Extent to;
    absl::InlinedVector<std::uint32_t, 4> calls;
    absl::InlinedVector<Literal::Kind, 4> kinds;
    absl::InlinedVector<std::uint32_t, 4> raws;

    bool continues(const Extent& at, const Extent& end, std::span<const GroundFacts::LiteralSwap> swaps,
                   const Plan& plan) const {
      if (at != from || end != to || swaps.size() != calls.size()) return false;
      if (plan.steps_.size() < to.steps || plan.written_.size() < to.written) return false;
      for (std::size_t i = 0; i < swaps.size(); ++i) {
        if (swaps[i].call.index != calls[i] || swaps[i].literal.kind() != kinds[i]) return false;
      }
      return true;
    }
  };

  // Whether [from, to) is an extent of this plan's lists.
  bool within(const Extent& from, const Extent& to) const {
    return from.steps <= to.steps && to.steps <= steps_.size() && from.operands <= to.operands &&
           to.operands <= operands_.size() && from.written <= to.written && to.written <= written_.size();
  }

  // The lists a plan leaves to the next one: at 10^4 constraints its
  // steps, their operands and the written operands take about 15 MB.
  struct KeptLists final : SpareCapacity::Lists {
    std::vector<GroundStep> steps;
    std::vector<GroundOperand> operands;
    std::vector<Written> written;
    std::vector<PendingCall> pending;
    std::size_t bytes() const noexcept override {
      return steps.capacity() * sizeof(GroundStep) + operands.capacity() * sizeof(GroundOperand) +
             written.capacity() * sizeof(Written) + pending.capacity() * sizeof(PendingCall);
    }
  };

  Operand fail() {
    ok_ = false;
    return Operand{};
  }

  Operand remember(std::optional<Bound> bound) {
    if (!bound) return fail();
    return remember(*bound);
  }
  Operand remember(Bound bound) {
    written_.push_back(bound);
    return Operand{index32(written_.size() - 1)};
  }

  // The operand at a place of sort `want` (none: any sort); a waiting
  // primitive call is applied here, once.
  std::optional<Bound> use(Operand operand, const SortPtr* want) {
    if (operand.index >= written_.size()) return std::nullopt;
    const Written written = written_[operand.index];
    if (written.sort != nullptr) {
      if (want != nullptr && !same(*written.sort, *want)) return std::nullopt;
      return written;
    }
    if (want == nullptr) return std::nullopt;
    PendingCall& pending = pending_[written.operand.raw];
    if (pending.used) return std::nullopt;
    pending.used = true;
    CallSorts sorts;
    StepArgs args;
    for (Operand arg : pending.args) {
      std::optional<Bound> done = use(arg, nullptr);
      if (!done) return std::nullopt;
      sorts.push_back(done->sort);
      args.push_back(done->operand);
    }
    sorts.push_back(want);
    return apply(*pending.head, sorts, args, want);
  }

  std::optional<Bound> apply(Head& head, const CallSorts& sorts, const StepArgs& args, const SortPtr* want) {
    if (head.prims == nullptr) return std::nullopt;
    const PrimitiveEntry* chosen = choose(head, sorts);
    if (chosen == nullptr) return std::nullopt;
    push_step(GroundStep::Kind::Apply, 0, chosen, args);
    return Bound{GroundOperand::of_step(index32(steps_.size() - 1)), want};
  }

  void push_step(GroundStep::Kind kind, std::size_t table, const PrimitiveEntry* primitive, const StepArgs& args) {
    steps_.push_back(GroundStep{kind, index32(table), primitive, index32(operands_.size()), index32(args.size())});
    // One at a time: a step has a few arguments, for which the general
    // range insertion cost more than the copies.
    for (const GroundOperand& arg : args) operands_.push_back(arg);
  }

  // The one entry of the head's primitives that accepts `sorts` (unless it
  // is unstable-fn, which only the rule can enter). Accepting solves the
  // entry's type constraints, which cost more than the rest of a node, and
  // a list of facts calls the same primitive on the same sorts throughout.
  const PrimitiveEntry* choose(Head& head, const CallSorts& sorts) {
    absl::InlinedVector<const Sort*, 4> key;
    for (const SortPtr* sort : sorts) key.push_back(sort->get());
    for (const auto& [seen, chosen] : head.choices) {
      if (std::equal(seen.begin(), seen.end(), key.begin(), key.end())) return chosen;
    }
    std::vector<SortPtr> counted;
    counted.reserve(sorts.size());
    for (const SortPtr* sort : sorts) counted.push_back(*sort);
    const PrimitiveEntry* chosen = nullptr;
    for (const PrimitiveEntry& entry : *head.prims) {
      if (!primitive_accepts(entry, counted, *type_info_)) continue;
      if (chosen != nullptr) {
        chosen = nullptr;
        break;
      }
      chosen = &entry;
    }
    if (chosen != nullptr && chosen->primitive->name() == "unstable-fn") chosen = nullptr;
    head.choices.emplace_back(std::vector<const Sort*>(key.begin(), key.end()), chosen);
    return chosen;
  }

  std::size_t table_of(Head& head) {
    if (!head.table) {
      head.table = tables_.size();
      tables_.emplace_back(*backend_, head.function->backend_id);
    }
    return *head.table;
  }

  std::optional<Bound> literal(const Literal& lit, const SortPtr* want) {
    const SortPtr& sort = literal_sort_of(lit);
    if (want != nullptr && !same(sort, *want)) return std::nullopt;
    return Bound{GroundOperand::of_literal(literal_value_of(lit)), &sort};
  }

  // literal_value, the tables of floats and strings found once per plan:
  // nearly every row of a long list interns a scalar and a name of its
  // own, and each had looked its table up by its type's hash.
  Value literal_value_of(const Literal& lit) {
    const BaseValues& values = backend_->database().base_values();
    if (lit.kind() == Literal::Kind::Float) {
      if (floats_ == nullptr) floats_ = &values.table<OrderedDouble>();
      return values.get(OrderedDouble(lit.as_float()), *floats_);
    }
    if (lit.kind() == Literal::Kind::String) {
      if (strings_ == nullptr) strings_ = &values.table<Boxed<std::string>>();
      return values.get(Boxed<std::string>(lit.as_string()), *strings_);
    }
    return literal_value(values, lit);
  }

  // The expression's operand, its calls' steps appended arguments first
  // and left to right, as the lowering lets them; `want` is the sort its
  // place fixes, if any (a primitive call needs one).
  std::optional<Bound> expr(const Expr& root, const SortPtr* want) {
    if (root.is_lit()) return literal(root.as_lit().lit, want);
    if (root.is_var()) {
      const std::string& var = root.as_var().var;
      const auto it = bound_.find(var);
      if (it != bound_.end()) {
        if (want != nullptr && !same(*it->second.sort, *want)) return std::nullopt;
        return it->second;
      }
      const auto named = named_.find(var);
      if (named == named_.end() || (want != nullptr && !same(*named->second.sort, *want))) return std::nullopt;
      return named->second;
    }
    // Facts nest a few levels; a deeper term is left to the rule, whose
    // lowering walks on its own stack.
    if (++depth_ > kMaxDepth) return std::nullopt;
    std::optional<Bound> done = call(root.as_call(), want);
    --depth_;
    return done;
  }

  std::optional<Bound> call(const Expr::CallNode& node, const SortPtr* want) {
    Head& head = head_of(node.head);
    if (head.primitive) {
      if (want == nullptr) return std::nullopt;
      CallSorts sorts;
      StepArgs args;
      for (const Expr& arg : node.args) {
        std::optional<Bound> done = expr(arg, nullptr);
        if (!done) return std::nullopt;
        sorts.push_back(done->sort);
        args.push_back(done->operand);
      }
      sorts.push_back(want);
      return apply(head, sorts, args, want);
    }
    if (head.function == nullptr || !is_constructor(*head.function)) return std::nullopt;
    const Function& function = *head.function;
    if (node.args.size() != function.schema.input.size()) return std::nullopt;
    if (want != nullptr && !same(function.schema.output, *want)) return std::nullopt;
    const std::size_t table = table_of(head);
    StepArgs args;
    for (std::size_t i = 0; i < node.args.size(); ++i) {
      std::optional<Bound> arg = expr(node.args[i], &function.schema.input[i]);
      if (!arg) return std::nullopt;
      args.push_back(arg->operand);
    }
    push_step(GroundStep::Kind::Lookup, table, nullptr, args);
    return Bound{GroundOperand::of_step(index32(steps_.size() - 1)), &function.schema.output};
  }

  // The built-in sort of a literal's kind, looked up by name once per
  // plan rather than once per literal.
  const SortPtr& literal_sort_of(const Literal& lit) {
    SortPtr& sort = literal_sorts_[static_cast<std::size_t>(lit.kind())];
    if (!sort) sort = literal_sort(*type_info_, lit);
    return sort;
  }

  static constexpr std::size_t kMaxDepth = 256;
  static constexpr std::size_t kLiteralKinds = static_cast<std::size_t>(Literal::Kind::Unit) + 1;

  sarvik_bridge::BackendEGraph* backend_;
  const tsl::ordered_map<std::string, Function>* functions_;
  const TypeInfo* type_info_;
  std::vector<GroundStep> steps_;
  std::vector<GroundOperand> operands_;
  std::vector<sarvik_bridge::TableAction> tables_;
  // Heads own their names: facts written call by call may name a head
  // from a string that does not outlive the plan. A head is held across
  // the planning of its arguments, which add heads, so it must stay where
  // it is.
  absl::node_hash_map<std::string, Head> heads_;
  // Let variables of actions, keyed by names in the actions, which
  // outlive the plan.
  absl::flat_hash_map<std::string_view, Bound> bound_;
  // Names bound by a host writing facts call by call.
  absl::flat_hash_map<std::string, Bound> named_;
  std::vector<Written> written_;
  std::vector<PendingCall> pending_;
  std::array<SortPtr, kLiteralKinds> literal_sorts_;
  const InternTable<OrderedDouble>* floats_ = nullptr;
  const InternTable<Boxed<std::string>>* strings_ = nullptr;
  std::optional<LastReplay> last_replay_;
  std::size_t depth_ = 0;
  bool ok_ = true;
  SpareCapacity* spare_;
};

GroundFacts::GroundFacts(EGraph& egraph)
    : plan_(std::make_unique<Plan>(egraph.backend(), egraph.functions(), std::as_const(egraph).type_info(),
                                   &egraph.spare_capacity())) {}
GroundFacts::~GroundFacts() = default;
GroundFacts::GroundFacts(GroundFacts&&) noexcept = default;
GroundFacts& GroundFacts::operator=(GroundFacts&&) noexcept = default;

GroundFacts::Head GroundFacts::head(std::string_view name) { return Head{&plan_->head_of(name)}; }

GroundFacts::Operand GroundFacts::literal(const Literal& lit) { return plan_->literal_operand(lit); }

GroundFacts::Operand GroundFacts::call(Head head, std::span<const Operand> args) {
  return plan_->call_operand(*head.entry, args);
}

GroundFacts::Operand GroundFacts::expr(const Expr& e) { return plan_->expr_operand(e); }

void GroundFacts::bind(std::string name, Operand value) { plan_->bind_operand(std::move(name), value); }

void GroundFacts::set(Head head, std::span<const Operand> args, Operand value) {
  plan_->set_operands(*head.entry, args, value, nullptr);
}

void GroundFacts::set(Head head, std::span<const Operand> args, const Expr& value) {
  plan_->set_operands(*head.entry, args, std::nullopt, &value);
}

void GroundFacts::action(const Action& action) { plan_->action_operand(action); }

bool GroundFacts::ok() const { return plan_->ok(); }

std::size_t GroundFacts::steps() const { return plan_->steps().size(); }

GroundFacts::Extent GroundFacts::extent() const { return plan_->extent(); }

void GroundFacts::reserve_more(const Extent& more) { plan_->reserve_more(more); }

bool GroundFacts::replay(const Extent& from, const Extent& to, std::span<const LiteralSwap> swaps) {
  return plan_->replay(from, to, swaps);
}

namespace {

// Room in `state` for every row the steps may make or stage, taken once:
// the facts of a large model make hundreds of thousands of rows in one
// state, which had doubled its created rows and staged writes up to them.
// A lookup that finds its key leaves its room unused, so the room is at
// most what the steps could write, never more than this plan's own size.
// Rows made for keys the state need not remember (DrawnKeys) take no room
// in its table of created rows nor among their values: that room is kept
// for the lookups whose arguments' steps were all keys' arguments before,
// a guess by step where DrawnKeys goes by value (a later step may give an
// earlier one's id).
void reserve_for_steps(sarvik::ExecutionState& state, std::span<const GroundStep> steps,
                       std::span<const GroundOperand> operands, std::span<const sarvik_bridge::TableAction> tables,
                       bool keys_followed) {
  std::vector<std::size_t> staged(tables.size(), 0);
  std::vector<char> keyed(keys_followed ? steps.size() : 0, 0);
  std::size_t remembered = 0;
  std::size_t values = 0;
  for (const GroundStep& step : steps) {
    if (step.kind == GroundStep::Kind::Apply) continue;
    ++staged[step.table];
    if (step.kind != GroundStep::Kind::Lookup) continue;
    bool first = false;
    for (const GroundOperand& arg : operands.subspan(step.first_arg, step.arg_count)) {
      if (arg.literal || !keys_followed) continue;
      first |= keyed[arg.raw] == 0;
      keyed[arg.raw] = 1;
    }
    if (first) continue;
    ++remembered;
    values += tables[step.table].table_math().table_columns();
  }
  state.reserve_created_rows(remembered, values);
  for (std::size_t t = 0; t < tables.size(); ++t) state.reserve_staged_inserts(tables[t].table(), staged[t]);
}

// Which of the ids drawn while facts are entered some lookup's key has
// held, and the first step whose key held each. No row made here can
// have a key holding an id no key held before, so such a row is made
// without a look and left out of the state's table of created rows
// (KeyReach::kNowhere); its step stays here as the first of its new ids.
// A key whose drawn ids were all held before matches a row the state
// remembers or one of those first steps' rows: a row left out had an id
// new at the time, which a key equal to its own holds as well.
// Detection's facts are terms shared node by node, so nearly every key
// holds a new id: the table, probed at random and grown at each of them,
// had been a quarter of the time the steps took.
class DrawnKeys {
 public:
  static constexpr std::uint32_t kUnheld = std::numeric_limits<std::uint32_t>::max();

  // Room for about one id per step: a lookup draws at most one.
  DrawnKeys(std::uint64_t first_drawn, std::size_t steps) : first_drawn_(first_drawn), first_step_(steps, kUnheld) {}

  // The first step whose key held `id`, an id drawn here; kUnheld if none.
  std::uint32_t& first_step(Value id) {
    const auto offset = static_cast<std::size_t>(id.raw() - first_drawn_);
    if (offset >= first_step_.size()) [[unlikely]] {
      first_step_.resize(std::max(offset + 1, 2 * first_step_.size()), kUnheld);
    }
    return first_step_[offset];
  }

 private:
  std::uint64_t first_drawn_;
  std::vector<std::uint32_t> first_step_;
};

// Whether step `s`, a lookup in the same table as `step`, had `key` as its
// key.
bool same_key(const GroundStep& s, const GroundStep& step, std::span<const GroundOperand> operands,
              std::span<const Value> results, std::span<const Value> key) {
  if (s.table != step.table || s.arg_count != key.size()) return false;
  for (std::size_t a = 0; a < key.size(); ++a) {
    const GroundOperand& arg = operands[s.first_arg + a];
    if ((arg.literal ? Value(arg.raw) : results[arg.raw]) != key[a]) return false;
  }
  return true;
}

}  // namespace

EngineResult<bool> EGraph::enter_ground_actions(const std::vector<Action>& actions) {
  if (!takes_ground_facts()) return false;
  GroundFacts facts(*this);
  for (const Action& action : actions) {
    facts.action(action);
    if (!facts.ok()) return false;
  }
  return enter_ground_facts(facts);
}

// The term encoding and proofs write rows of their own for every term.
bool EGraph::takes_ground_facts() const {
  return !(proof_state_.term_encoding || proof_state_.unencoded_egraph || backend_.tracing());
}

EngineResult<bool> EGraph::enter_ground_facts(GroundFacts& facts) {
  if (!takes_ground_facts() || !facts.ok()) return false;
  GroundFacts::Plan& plan = *facts.plan_;
  std::vector<GroundStep>& steps = plan.steps();
  const std::vector<GroundOperand>& operands = plan.operands();
  std::vector<sarvik_bridge::TableAction>& tables = plan.tables();
  std::vector<Value> results(steps.size(), Value(0));
  // Whether a step's result is an id drawn while the facts are entered:
  // no stored row holds one, so a key holding one misses every table
  // (nine in ten keys of detection's facts) and is looked for only among
  // the rows made here.
  std::vector<char> drawn(steps.size(), 0);
  std::vector<Value> row;
  // The positions in `row` of the ids drawn here.
  absl::InlinedVector<std::uint32_t, 4> drawn_at;
  std::optional<std::string> failed;
  // A primitive that may look a key up must find every row made here.
  Database& database = backend_.database();
  const bool keys_followed = std::none_of(steps.begin(), steps.end(), [&](const GroundStep& step) {
    return step.kind == GroundStep::Kind::Apply && database.external_function(step.primitive->id).reads_rows();
  });
  {
    ExecutionState state(database);
    // Ids from here on are drawn by this state alone: nothing else runs
    // on the database until its writes are merged below, so the sets it
    // makes are registered without locks.
    state.hold_database_alone();
    const std::uint64_t first_drawn = state.read_counter(backend_.id_counter());
    reserve_for_steps(state, steps, operands, tables, keys_followed);
    DrawnKeys keys(first_drawn, keys_followed ? steps.size() : 0);
    // The value of lookup `i`, whose key is `row`: its key's row, made
    // when there is none.
    auto lookup = [&](std::size_t i) -> Value {
      const GroundStep& step = steps[i];
      const sarvik_bridge::TableAction& table = tables[step.table];
      if (drawn_at.empty()) return table.lookup_or_make(state, row);
      if (!keys_followed) return table.lookup_or_make(state, row, sarvik_bridge::KeyReach::kCreated);
      const bool held = std::all_of(drawn_at.begin(), drawn_at.end(),
                                    [&](std::uint32_t at) { return keys.first_step(row[at]) != DrawnKeys::kUnheld; });
      if (!held) {
        const Value made = table.lookup_or_make(state, row, sarvik_bridge::KeyReach::kNowhere);
        for (std::uint32_t at : drawn_at) {
          std::uint32_t& first = keys.first_step(row[at]);
          if (first == DrawnKeys::kUnheld) first = static_cast<std::uint32_t>(i);
        }
        return made;
      }
      for (std::uint32_t at : drawn_at) {
        const std::uint32_t first = keys.first_step(row[at]);
        if (same_key(steps[first], step, operands, results, row)) return results[first];
      }
      return table.lookup_or_make(state, row, sarvik_bridge::KeyReach::kCreated);
    };
    for (std::size_t i = 0; i < steps.size() && !failed; ++i) {
      const GroundStep& step = steps[i];
      row.clear();
      drawn_at.clear();
      for (std::size_t a = step.first_arg; a < step.first_arg + step.arg_count; ++a) {
        const GroundOperand& arg = operands[a];
        if (arg.literal) {
          row.push_back(Value(arg.raw));
          continue;
        }
        if (drawn[arg.raw] != 0) drawn_at.push_back(static_cast<std::uint32_t>(row.size()));
        row.push_back(results[arg.raw]);
      }
      switch (step.kind) {
        case GroundStep::Kind::Lookup:
          // A constructor's table always has its fresh-id default, drawn
          // from the id counter.
          results[i] = lookup(i);
          drawn[i] = results[i].raw() >= first_drawn ? 1 : 0;
          break;
        case GroundStep::Kind::Apply: {
          std::optional<Value> value = database.external_function(step.primitive->id).invoke(state, row);
          if (!value) {
            failed = "call of primitive " + step.primitive->primitive->name() + " failed";
            break;
          }
          results[i] = *value;
          break;
        }
        case GroundStep::Kind::Set:
          tables[step.table].insert(state, row);
          break;
      }
    }
  }
  // As a rule's run: its writes merged, then rebuilt when they changed a
  // table.
  if (database.merge_all()) backend_.rebuild();
  std::optional<std::string> panic = backend_.take_panic_message();
  if (failed) return corvane::err(Error(Error::BackendError{"Panic: " + *failed}));
  if (panic) return corvane::err(Error(Error::BackendError{"Panic: " + *panic}));
  return true;
}

}  // namespace sarvik
