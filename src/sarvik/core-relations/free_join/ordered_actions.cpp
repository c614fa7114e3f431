// The parallel run's action half.
#include "sarvik/core-relations/free_join/ordered_actions.h"

#include <algorithm>
#include <optional>
#include <span>
#include <variant>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/free_join/scoped_action_buffer.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace sarvik {

namespace {

// Batches set aside before a group is counted and run: enough for every
// thread to count several. At AC N = 11 on 15 threads, groups of 256 had
// a peak of 640 MiB against 535 MiB for 64, at the same speed; 32 were
// slower.
constexpr std::size_t kSetAsideGroup = 64;

// Counts handed to the pool together, as one parallel loop: few enough
// that the first of them starts soon after its batch is set aside, and
// each a task of its own had the workers stealing them one by one from
// the feeding thread's queue.
constexpr std::size_t kCountsSpawnedTogether = 8;

template <class F>
void for_each_op(const RuleSet& rules, F&& visit) {
  for (const auto& [id, program] : rules.actions) {
    for (const Instr& instr : *program.instrs) visit(instr.op);
  }
}

// The feed's batches: a log fills all but the last of each program's, so
// their columns are made whole by the first match instead of doubling five
// times on the way to 128 matches.
Bindings full_width_batch() { return Bindings(Bindings::kMaxBatchSize, Bindings::kMaxBatchSize); }

bool draws_fresh_values(const Instr::LookupOrInsert& op) {
  for (const WriteVal& d : op.defaults) {
    if (std::holds_alternative<WriteVal::IncCounter>(d.val)) return true;
  }
  return false;
}

// Whether an entry may hold an id a lookup-or-insert of the program drew,
// given the variables bound so far that may.
bool may_hold_draw(std::span<const QueryEntry> entries, const std::vector<Variable>& drawn) {
  return std::any_of(entries.begin(), entries.end(), [&](const QueryEntry& e) {
    return e.is_var() && std::find(drawn.begin(), drawn.end(), e.as_var()) != drawn.end();
  });
}

// Adds the variable the instruction binds when it may hold a draw: a
// drawing lookup-or-insert's, and whatever an instruction binds from a
// variable that may (a row made from it, a default, a call's answer, which
// an ordering takes from its arguments). A lookup's answer is a stored
// value, never a draw.
void note_draws(const Instr::Op& op, std::vector<Variable>& drawn) {
  const auto from = [&](std::span<const QueryEntry> entries) { return may_hold_draw(entries, drawn); };
  std::optional<Variable> bound = std::visit(
      corvane::Overloaded{
          [&](const Instr::LookupOrInsert& op) -> std::optional<Variable> {
            bool draw = draws_fresh_values(op) || from(op.args);
            for (const WriteVal& d : op.defaults) {
              const auto* e = std::get_if<WriteVal::Entry>(&d.val);
              if (e != nullptr && from(std::span(&e->entry, 1))) draw = true;
            }
            return draw ? std::optional(op.dst_var) : std::nullopt;
          },
          [&](const Instr::LookupWithDefault& op) {
            return from(std::span(&op.fallback, 1)) ? std::optional(op.dst_var) : std::nullopt;
          },
          [&](const Instr::LookupWithFallback& op) {
            return from(op.func_args) ? std::optional(op.dst_var) : std::nullopt;
          },
          [&](const Instr::CallExternal& op) { return from(op.args) ? std::optional(op.dst_var) : std::nullopt; },
          [&](const Instr::CallExternalWithFallback& op) {
            return from(op.args1) || from(op.args2) ? std::optional(op.dst_var) : std::nullopt;
          },
          [](const auto&) -> std::optional<Variable> { return std::nullopt; },
      },
      op);
  if (bound) drawn.push_back(*bound);
}

}  // namespace

OrderTies order_ties(const RuleSet& rules, Database& db) {
  const Counters& counters = db.counters();
  OrderTies ties;
  for_each_op(rules, [&](const Instr::Op& op) {
    // A comparison of two values answers by them alone and has no effect,
    // so its batch may run anywhere in the order; the term encoding's
    // rewrites call the orderings in every match, and had run all their
    // actions on the feeding thread at any thread count. A count meets
    // it on stand-ins, which compare with the ids of their counter as the
    // ids they stand for (all above any id already drawn): its draws are
    // the run's, though the count cannot stand for the run, whose
    // comparisons must see the ids (see ExecutionState::run_instr).
    // With a fallback, the first must answer every call, so that the
    // fallback, which may be anything, is never called.
    const auto note_comparison = [&](ExternalFunctionId func, std::size_t arity, bool answering) {
      if (arity != 2) return false;
      const std::optional<ValueComparison> kind = db.external_function(func).comparison();
      if (!kind || (answering && !always_answers(*kind))) return false;
      std::vector<ExternalFunctionId>& list = always_answers(*kind) ? ties.answering : ties.comparisons;
      if (std::find(list.begin(), list.end(), func) == list.end()) list.push_back(func);
      return true;
    };
    if (const auto* call = std::get_if<Instr::CallExternal>(&op); call != nullptr) {
      if (note_comparison(call->func, call->args.size(), false)) return;
      // A pure function answers by its arguments alone, the same wherever
      // the batch runs; the term encoding's rebuild rules guard every
      // match with an `or` of inequalities, and had run all their actions
      // on the feeding thread. On a count's stand-ins it would answer for
      // values that are not the ids the run gets, so batch_order takes it
      // only where no argument may hold a draw.
      if (db.external_function(call->func).pure()) {
        if (std::find(ties.pure.begin(), ties.pure.end(), call->func) == ties.pure.end()) {
          ties.pure.push_back(call->func);
        }
        return;
      }
    }
    if (const auto* call = std::get_if<Instr::CallExternalWithFallback>(&op); call != nullptr) {
      if (note_comparison(call->f1, call->args1.size(), true)) return;
    }
    if (std::holds_alternative<Instr::LookupWithFallback>(op) || std::holds_alternative<Instr::CallExternal>(op) ||
        std::holds_alternative<Instr::CallExternalWithFallback>(op)) {
      ties.calls_out = true;
    }
    if (const auto* l = std::get_if<Instr::LookupOrInsert>(&op)) {
      for (const WriteVal& d : l->defaults) {
        const auto* inc = std::get_if<WriteVal::IncCounter>(&d.val);
        if (inc != nullptr && std::find(ties.drawn.begin(), ties.drawn.end(), inc->counter) == ties.drawn.end()) {
          ties.drawn.push_back(inc->counter);
        }
      }
    }
    if (const auto* r = std::get_if<Instr::ReadCounter>(&op)) {
      if (counters.steady(r->counter) &&
          std::find(ties.steady.begin(), ties.steady.end(), r->counter) == ties.steady.end()) {
        ties.steady.push_back(r->counter);
      }
    }
  });
  return ties;
}

BatchOrder batch_order(const ActionProgram& program, const OrderTies& ties) {
  const auto listed = [](const std::vector<ExternalFunctionId>& list, ExternalFunctionId func) {
    return std::find(list.begin(), list.end(), func) != list.end();
  };
  // The variables bound so far that may hold a draw.
  std::vector<Variable> drawn;
  BatchOrder order = BatchOrder::kAny;
  for (const Instr& instr : *program.instrs) {
    const BatchOrder of_instr = std::visit(
        corvane::Overloaded{
            [](const Instr::LookupOrInsert& op) {
              return draws_fresh_values(op) ? BatchOrder::kFreshValues : BatchOrder::kAny;
            },
            [](const Instr::LookupWithFallback&) { return BatchOrder::kSerial; },
            [&](const Instr::CallExternal& op) {
              const bool comparison =
                  op.args.size() == 2 && (listed(ties.comparisons, op.func) || listed(ties.answering, op.func));
              const bool pure = listed(ties.pure, op.func) && !may_hold_draw(op.args, drawn);
              return comparison || pure ? BatchOrder::kAny : BatchOrder::kSerial;
            },
            [&](const Instr::CallExternalWithFallback& op) {
              const bool answered = op.args1.size() == 2 && listed(ties.answering, op.f1);
              return answered ? BatchOrder::kAny : BatchOrder::kSerial;
            },
            [&](const Instr::ReadCounter& op) {
              const auto has = [&](const std::vector<CounterId>& list) {
                return std::find(list.begin(), list.end(), op.counter) != list.end();
              };
              const bool moves = has(ties.drawn) || (ties.calls_out && !has(ties.steady));
              return moves ? BatchOrder::kSerial : BatchOrder::kAny;
            },
            [](const auto&) { return BatchOrder::kAny; },
        },
        instr.op);
    order = std::max(order, of_instr);
    note_draws(instr.op, drawn);
  }
  return order;
}

OrderedActionRunner::OrderedActionRunner(const RuleSet& rules, MatchCounter& counter, const ExecutionState& root)
    : rules_(&rules), counter_(&counter), root_(&root) {
  const OrderTies ties = order_ties(rules, *root.database());
  for (const auto& [id, program] : rules.actions) order_.insert(id, batch_order(program, ties));
}

Bindings OrderedActionRunner::Batch::take(const ActionProgram& program) {
  if (rows.empty()) return std::move(bindings);
  return laid_out(program);
}

Bindings OrderedActionRunner::Batch::laid_out(const ActionProgram& program) const {
  if (rows.empty()) return bindings;
  Bindings out = full_width_batch();
  for (std::span<const Value> stretch : rows) out.push_rows(program.used, stretch);
  return out;
}

std::exception_ptr* OrderedActionRunner::next_slot() { return &failures_.emplace_back(); }

bool OrderedActionRunner::feed(ActionId action, std::span<const Value> values, bool binds_variables) {
  if (!accepting()) return false;
  const ActionProgram* program = rules_->actions.get(action);
  if (program == nullptr) throw corvane::InternalError("action must exist");
  if (values.size() != program->used.size()) {
    throw corvane::InternalError("a logged match has the wrong number of values");
  }
  // The slots of the last match are emptied one by one: clearing the map
  // gave up its slots, and making them again was a large part of each
  // match fed.
  for (Variable v : match_vars_) (void)match_.take(v);
  match_vars_.assign(program->used.begin(), program->used.end());
  for (std::size_t i = 0; i < values.size(); ++i) match_.insert(program->used[i], values[i]);
  // A serial batch binds every variable of its first match; the program
  // reads only the used ones, but a batch binding none counts as one
  // match, so a match that bound only unread variables binds a stand-in.
  if (values.empty() && binds_variables) {
    match_.insert(Variable(0), kStaleValue);
    match_vars_.push_back(Variable(0));
  }
  ActionState& batch = batches_.get_or_insert_with(action, [] { return ActionState{full_width_batch(), 0}; });
  batch.bindings.push(match_, program->used);
  if (++batch.len < Bindings::kMaxBatchSize) return true;
  batch.len = 0;
  run_full(action, Batch{std::exchange(batch.bindings, full_width_batch()), {}});
  return accepting();
}

bool OrderedActionRunner::feed_rows(ActionId action, std::span<const Value> values, std::size_t count,
                                    bool binds_variables) {
  const ActionProgram* program = rules_->actions.get(action);
  if (program == nullptr) throw corvane::InternalError("action must exist");
  const std::size_t width = program->used.size();
  if (values.size() != count * width) throw corvane::InternalError("a logged match has the wrong number of values");
  // A match without values binds no column to lay out: fed one by one.
  if (width == 0) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!feed(action, {}, binds_variables)) return false;
    }
    return true;
  }
  std::size_t done = 0;
  while (done < count) {
    // Checked per stretch, as the serial join checks between matches.
    if (!accepting()) return false;
    PendingRows& batch = pending_rows_.get_or_insert_with(action, [] { return PendingRows{}; });
    const std::size_t take = std::min(count - done, Bindings::kMaxBatchSize - batch.len);
    batch.rows.push_back(values.subspan(done * width, take * width));
    batch.len += take;
    done += take;
    if (batch.len < Bindings::kMaxBatchSize) continue;
    batch.len = 0;
    run_full(action, Batch{Bindings(), std::exchange(batch.rows, {})});
  }
  return accepting();
}

void OrderedActionRunner::run_full(ActionId action, Batch full) {
  const ActionProgram& program = *rules_->actions.get(action);
  std::exception_ptr* slot = next_slot();
  const BatchOrder order = *order_.get(action);
  // An order-free batch behind batches set aside waits with them, so that
  // it does not run when one of them fails, as in the serial order.
  const bool behind_set_aside = !filling_.batches.empty() || !counted_.batches.empty();
  if (order == BatchOrder::kFreshValues || (order == BatchOrder::kAny && behind_set_aside)) {
    // The key of this place: its writes flush there, whenever it runs.
    if (filling_.batches.empty()) filling_.batches.reserve(kSetAsideGroup);
    filling_.batches.push_back(SetAside{next_position_key(), std::nullopt, std::move(full), &program, action, slot,
                                        order, counter_, root_, Count{}});
    start_count(filling_.batches.back());
    if (filling_.batches.size() >= kSetAsideGroup) rotate_groups();
    return;
  }
  if (order == BatchOrder::kSerial) {
    run_set_aside();
    try {
      run_action_batch(root_->clone(), full.take(program), program, action, *counter_);
    } catch (...) {
      *slot = std::current_exception();
      failed_ = true;
    }
    return;
  }
  struct Job {
    ExecutionState state;
    Batch batch;
  };
  auto job = std::make_shared<Job>(Job{root_->clone(), std::move(full)});
  MatchCounter& counter = *counter_;
  scope_.spawn([job, slot, &program, action, &counter] {
    try {
      run_action_batch(std::move(job->state), job->batch.take(program), program, action, counter);
    } catch (...) {
      *slot = std::current_exception();
    }
  });
}

void OrderedActionRunner::start_count(SetAside& aside) {
  if (aside.order != BatchOrder::kFreshValues) {
    aside.count.counted = true;
    return;
  }
  // The key is drawn here, where spawning the count alone would draw it.
  filling_.count_keys.push_back(next_position_key());
  filling_.to_count.push_back(&aside);
  if (filling_.to_count.size() >= kCountsSpawnedTogether) spawn_counts(filling_);
}

void OrderedActionRunner::spawn_counts(Group& group) {
  if (group.to_count.empty()) return;
  if (group.counting == nullptr) group.counting = std::make_unique<TaskScope>();
  // Each task reads its batch where it lies and writes only its count; the
  // calling thread touches neither until the group's counting has ended.
  group.counting->spawn_each_under(std::exchange(group.count_keys, {}),
                                   [asides = std::exchange(group.to_count, {})](std::size_t i) {
                                     count_batch(*asides[i]);
                                   });
}

void OrderedActionRunner::count_batch(SetAside& aside) {
  Count& count = aside.count;
  const ActionProgram& program = *aside.program;
  try {
    ExecutionState counting = aside.root->clone();
    counting.count_fresh_values();
    // A count that will stand for its run needs no lookups kept.
    if (!counting.count_can_hold_run(*program.instrs)) counting.record_lookups(count.lookups);
    // The task lays out its own copy: the batch itself runs later.
    Bindings bindings = aside.batch.laid_out(program);
    const std::size_t survivors = counting.run_instrs(*program.instrs, bindings);
    count.draws = counting.fresh_draws();
    if (counting.count_holds_run()) {
      counting.give_back_created_rows();
      count.survivors = survivors;
      count.run.emplace(std::move(counting));
    }
    count.counted = true;
  } catch (...) {
    // The batch fails again, in turn, where the serial run fails.
  }
}

void OrderedActionRunner::drop_group(Group& group) {
  // Counting tasks catch their own failures; the wait only ends them.
  group.counting.reset();
  group.count_keys.clear();
  group.to_count.clear();
  group.batches.clear();
}

void OrderedActionRunner::drop_ran_groups() {
  // Groups end roughly in the order they start: the oldest ended ones go.
  while (!ran_groups_.empty() && ran_groups_.front().left.load(std::memory_order_acquire) == 0) {
    ran_groups_.pop_front();
  }
}

void OrderedActionRunner::run_set_aside() {
  // The filling group's last counts go on while the older group runs.
  spawn_counts(filling_);
  run_group(counted_);
  // A group behind a failed one never runs, as the serial run stops there.
  if (!failed_) run_group(filling_);
  drop_group(filling_);
}

void OrderedActionRunner::rotate_groups() {
  spawn_counts(filling_);
  run_group(counted_);
  if (failed_) {
    drop_group(filling_);
    return;
  }
  // run_group left counted_ empty, its counting ended; moving the vector
  // keeps the batches where their counting tasks read them.
  counted_.batches = std::move(filling_.batches);
  counted_.counting = std::move(filling_.counting);
  filling_.batches.clear();
}

void OrderedActionRunner::run_group(Group& from) {
  // Each batch's draws, counted on clones that stage nothing; the tasks
  // catch their own failures.
  spawn_counts(from);
  if (from.counting != nullptr) from.counting->wait();
  from.counting.reset();
  std::vector<SetAside> group = std::exchange(from.batches, {});
  if (group.empty()) return;
  std::vector<std::vector<FreshDraw>> draws(group.size());
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (!group[i].count.counted) {
      run_set_aside_in_turn(group);
      return;
    }
    draws[i] = std::move(group[i].count.draws);
  }
  // Each counter's draws in all, reserved at once; ids past 32 bits fault
  // in turn, at the batch the serial run faults at.
  std::vector<FreshDraw> totals;
  for (const std::vector<FreshDraw>& batch : draws) {
    for (const FreshDraw& d : batch) {
      auto it = std::find_if(totals.begin(), totals.end(), [&](const FreshDraw& t) { return t.counter == d.counter; });
      if (it == totals.end()) {
        totals.push_back(FreshDraw{d.counter, 0, 0, 0});
        it = totals.end() - 1;
      }
      it->limit += d.drawn;
    }
  }
  const Counters& counters = root_->database()->counters();
  for (const FreshDraw& t : totals) {
    if (counters.read(t.counter) + t.limit > std::uint64_t{1} << 32) {
      run_set_aside_in_turn(group);
      return;
    }
  }
  for (FreshDraw& t : totals) t.first = counters.advance(t.counter, t.limit);
  drop_ran_groups();
  // The batches stay here while their tasks read them in place; each task
  // counts itself off when it is done with its batch.
  RanGroup& ran = ran_groups_.emplace_back(std::move(group));
  std::vector<TaskKey> keys;
  keys.reserve(ran.batches.size());
  for (std::size_t i = 0; i < ran.batches.size(); ++i) {
    std::vector<FreshDraw> ranges = std::move(draws[i]);
    for (FreshDraw& r : ranges) {
      FreshDraw& t =
          *std::find_if(totals.begin(), totals.end(), [&](const FreshDraw& x) { return x.counter == r.counter; });
      r.limit = std::exchange(r.drawn, 0);
      r.first = t.first;
      t.first += r.limit;
    }
    SetAside& job = ran.batches[i];
    keys.push_back(job.key);
    if (job.count.run) {
      // The ranges wait in the count's draws, which its state no longer
      // needs.
      job.count.draws = std::move(ranges);
      continue;
    }
    if (job.order == BatchOrder::kFreshValues) {
      ExecutionState& state = job.run_state();
      state.reserve_fresh_values(std::move(ranges));
      state.replay_lookups(job.count.lookups);
    }
  }
  // The group's batches go to the pool as one loop, each under its key.
  scope_.spawn_each_under(std::move(keys), [group = &ran](std::size_t i) {
    SetAside& job = group->batches[i];
    try {
      job.count.run ? keep_count(job) : run_reserved(job);
    } catch (...) {
      *job.slot = std::current_exception();
    }
    job.release();
    group->left.fetch_sub(1, std::memory_order_release);
  });
}

void OrderedActionRunner::keep_count(SetAside& job) {
  // The state ends here, under the batch's key.
  ExecutionState state = std::move(*job.count.run);
  job.count.run.reset();
  state.keep_counted_writes(job.count.draws);
  job.counter->add(job.action, job.count.survivors);
}

void OrderedActionRunner::run_reserved(SetAside& job) {
  ExecutionState state = std::move(job.run_state());
  Bindings batch = job.batch.take(*job.program);
  const std::size_t survivors = state.run_instrs(*job.program->instrs, batch);
  for (const FreshDraw& r : state.fresh_draws()) {
    if (r.drawn != r.limit) throw corvane::InternalError("a batch drew fewer fresh values than it had counted");
  }
  job.counter->add(job.action, survivors);
}

void OrderedActionRunner::SetAside::release() {
  // What the batch held goes on the thread that ran it, not serially with
  // its group.
  count = Count{};
  batch.bindings = Bindings();
  batch.rows.clear();
  state.reset();
}

ExecutionState& OrderedActionRunner::SetAside::run_state() {
  if (!state) state.emplace(root->clone());
  return *state;
}

void OrderedActionRunner::run_set_aside_in_turn(std::vector<SetAside>& group) {
  for (SetAside& aside : group) {
    if (failed_) return;
    TaskScope one;
    MatchCounter& counter = *counter_;
    one.spawn_under(aside.key, [&aside, &counter] {
      run_action_batch(std::move(aside.run_state()), aside.batch.take(*aside.program), *aside.program, aside.action,
                       counter);
    });
    try {
      one.wait();
    } catch (...) {
      *aside.slot = std::current_exception();
      failed_ = true;
    }
  }
}

void OrderedActionRunner::fail(std::exception_ptr error) {
  run_set_aside();
  if (failed_) return;
  *next_slot() = std::move(error);
  failed_ = true;
}

void OrderedActionRunner::finish() {
  run_set_aside();
  if (!failed_) {
    std::exception_ptr* slot = next_slot();
    try {
      // The partial batches of matches fed in runs join the others, each
      // at its program's place in ActionId order.
      for (auto&& [action, pending] : pending_rows_) {
        if (pending.len == 0) continue;
        ActionState& batch = batches_.get_or_insert_with(action, [] { return ActionState{full_width_batch(), 0}; });
        batch.bindings = Batch{Bindings(), std::exchange(pending.rows, {})}.take(*rules_->actions.get(action));
        batch.len = std::exchange(pending.len, 0);
      }
      ExecutionState last = root_->clone();
      flush_action_states(last, batches_, *rules_, *counter_);
    } catch (...) {
      *slot = std::current_exception();
    }
  }
  scope_.wait();
  for (const std::exception_ptr& slot : failures_) {
    if (slot) std::rethrow_exception(slot);
  }
}

}  // namespace sarvik
