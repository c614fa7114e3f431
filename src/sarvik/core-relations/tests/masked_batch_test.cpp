// Masked loops: every operation gives, through the loop made for its
// operand shape, exactly what the general form gives (columns, live rows,
// calls in order, rows created), on seeded random batches and masks, for the
// shapes with a loop of their own and for some without (CCV, VVVC, five
// operands), over both table kinds.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sarvik/core-relations/action/batch_lookup.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/action/external_batch.h"
#include "sarvik/core-relations/action/masked_batch.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/displaced_table.h"
#include "sarvik/core-relations/displaced_wrapper.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "sarvik/core-relations/sorted_writes_wrapper.h"
#include "support/tests/fault_text.h"

namespace sarvik {
namespace masked_batch_test {

using Column = std::vector<std::uint32_t>;
using Rows = std::vector<Column>;

constexpr std::size_t kRows = 40;

const char* const kShapes[] = {"",    "C",   "V",   "CC",  "CV",  "VC",   "VV",   "VVV",
                               "VVC", "VCV", "CVV", "VVVV", "CCV", "VVVC", "VVVVV", "CCC"};

struct Batch {
  Bindings bindings;
  std::vector<QueryEntry> entries;
  std::vector<bool> live;
};

// Columns 0..4 of small values (so keys repeat and hit), a random mask, and
// the entries of `shape` (a constant for C, the next column for V).
Batch make_setup(const std::string& shape, std::mt19937& rng) {
  Batch s;
  std::uniform_int_distribution<std::uint32_t> small(0, 3);
  for (std::uint32_t v = 0; v < 6; ++v) {
    std::vector<Value> col;
    for (std::size_t i = 0; i < kRows; ++i) col.push_back(Value(small(rng)));
    s.bindings.insert(Variable(v), col);
  }
  std::uint32_t next_var = 0;
  for (char k : shape) {
    s.entries.push_back(k == 'V' ? QueryEntry::var(Variable(next_var++)) : QueryEntry::constant(Value(small(rng))));
  }
  for (std::size_t i = 0; i < kRows; ++i) s.live.push_back(rng() % 4 != 0);
  return s;
}

Mask mask_of(const std::vector<bool>& live) {
  Mask m(live.size());
  for (std::size_t i = 0; i < live.size(); ++i) {
    if (!live[i]) m.kill(i);
  }
  return m;
}

Column bits(const Mask& m) {
  Column out;
  m.for_each_live([&](std::size_t i) { out.push_back(static_cast<std::uint32_t>(i)); });
  return out;
}

Column raw(std::span<const Value> vs) {
  Column out;
  for (Value v : vs) out.push_back(v.raw());
  return out;
}

// What one run of an operation leaves: the output column, the live rows,
// the calls made in order, and a fault text if it faulted.
struct Outcome {
  Column out;
  Column live;
  Rows calls;
  std::string fault;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "out " << ::testing::PrintToString(o.out) << " live " << ::testing::PrintToString(o.live) << " calls "
      << o.calls.size() << " fault '" << o.fault << "'";
}

// Runs body(mask, bindings, outcome) on a copy of the setup.
template <class Body>
Outcome outcome_of(const Batch& s, Body&& body) {
  Outcome o;
  Bindings b = s.bindings;
  Mask m = mask_of(s.live);
  try {
    body(m, b, o);
  } catch (const corvane::InternalError& e) {
    o.fault = e.what();
  }
  o.live = bits(m);
  return o;
}

std::uint32_t hash_row(std::size_t i, std::span<const Value> vals) {
  std::uint32_t h = static_cast<std::uint32_t>(i) * 31;
  for (Value v : vals) h = h * 7 + v.raw();
  return h;
}

template <bool General>
Outcome masked_ops(const Batch& s, int op) {
  return outcome_of(s, [&](Mask& m, Bindings& b, Outcome& o) {
    const BatchOperands ops = operands_from_entries(s.entries, b);
    auto record = [&](std::size_t i, std::span<const Value> vals) {
      Column call = {static_cast<std::uint32_t>(i)};
      for (Value v : vals) call.push_back(v.raw());
      o.calls.push_back(call);
    };
    // Fails on rows whose hash is divisible by 3.
    auto maybe = [&](std::size_t i, std::span<const Value> vals) -> std::optional<Value> {
      record(i, vals);
      const std::uint32_t h = hash_row(i, vals);
      return h % 3 == 0 ? std::nullopt : std::optional<Value>(Value(h));
    };
    std::vector<Value> out(kRows, Value(5));
    switch (op) {
      case 0:
        BasicMaskedBatch<General>(m, ops).for_each(record);
        break;
      case 1:
        BasicMaskedBatch<General>(m, ops).retain([&](std::span<const Value> vals) { return hash_row(0, vals) % 2 == 0; });
        break;
      case 2:
        out.clear();
        BasicMaskedBatch<General>(m, ops).map_column(out, maybe);
        break;
      case 3:
        BasicMaskedBatch<General>(m, ops).assign_column(out, [&](std::size_t i, std::span<const Value> vals) {
          record(i, vals);
          return Value(hash_row(i, vals));
        });
        break;
      case 4:
        BasicMaskedBatch<General>(m, ops).assign_column_or_kill(out, maybe);
        break;
      default:
        // map_column with the value written into the slot: the same
        // column and kills as op 2.
        out.clear();
        BasicMaskedBatch<General>(m, ops).map_column_found(out, [&](std::size_t i, std::span<const Value> vals, Value& slot) {
          const std::optional<Value> v = maybe(i, vals);
          if (v) slot = *v;
          return v.has_value();
        });
        break;
    }
    o.out = raw(out);
  });
}

TEST(MaskedBatch, ShapedLoopsAgreeWithTheGeneralForm) {
  std::mt19937 rng(20261219);
  for (const char* shape : kShapes) {
    for (int trial = 0; trial < 4; ++trial) {
      const Batch s = make_setup(shape, rng);
      for (int op = 0; op < 6; ++op) {
        SCOPED_TRACE(std::string("shape '") + shape + "' op " + std::to_string(op));
        const Outcome shaped = masked_ops<false>(s, op);
        EXPECT_EQ(shaped, masked_ops<true>(s, op));
        EXPECT_EQ(shaped.fault, "");
      }
      EXPECT_EQ(masked_ops<false>(s, 5), masked_ops<false>(s, 2)) << shape;
    }
  }
}

TEST(MaskedBatch, EdgeRows) {
  // No rows at all, and no live row: nothing is visited, map_column gives
  // one stale value per row.
  for (std::size_t n : {std::size_t{0}, std::size_t{3}}) {
    Mask m(n);
    for (std::size_t i = 0; i < n; ++i) m.kill(i);
    std::vector<Value> out;
    int calls = 0;
    MaskedBatch(m, {}).map_column(out, [&](std::size_t, std::span<const Value>) {
      ++calls;
      return std::optional<Value>(Value(1));
    });
    EXPECT_EQ(out, std::vector<Value>(n, kStaleValue));
    EXPECT_EQ(calls, 0);
  }
  // A live row whose function yields the stale value itself stays live.
  Mask m(2);
  std::vector<Value> out;
  MaskedBatch(m, {}).map_column(out, [&](std::size_t, std::span<const Value>) { return std::optional<Value>(kStaleValue); });
  EXPECT_EQ(m.count_live(), 2u);
  // A column shorter than the batch is refused before any row.
  Mask wide(3);
  const Value two[2] = {Value(1), Value(2)};
  const BatchOperand short_col[1] = {BatchOperand::column(two)};
  EXPECT_EQ(corvane::testing::fault_of([&] { MaskedBatch(wide, short_col).for_each([](std::size_t, std::span<const Value>) {}); }),
            "a column of 2 values read in a batch of 3 rows");
}

// A function table with `n_keys` keys and one value column holding every
// key tuple over 0..3 whose hash is even, or the union-find table with a few
// unions.
struct Tables {
  Tables() {
    uf = db.add_table(std::make_unique<DisplacedTable>(), "$uf", {}, {});
    for (std::size_t k = 0; k <= 5; ++k) {
      fns.push_back(db.add_table(std::make_unique<SortedWritesTable>(k, k + 1, std::nullopt, std::vector<ColumnId>{},
                                                                     nullptr),
                                 std::nullopt, {}, {}));
    }
    counter = db.add_counter();
    ExecutionState s(db);
    for (std::size_t k = 0; k <= 5; ++k) {
      std::vector<Value> row(k + 1);
      const std::size_t tuples = std::size_t{1} << (2 * k);
      for (std::size_t t = 0; t < tuples; ++t) {
        std::uint32_t h = 0;
        for (std::size_t j = 0; j < k; ++j) {
          row[j] = Value(static_cast<std::uint32_t>((t >> (2 * j)) & 3));
          h = h * 5 + row[j].raw();
        }
        row[k] = Value(100 + h);
        if (h % 2 == 0) s.stage_insert(fns[k], row);
      }
    }
    const Value u1[3] = {Value(1), Value(3), Value(0)};
    const Value u2[3] = {Value(2), Value(0), Value(1)};
    s.stage_insert(uf, u1);
    s.stage_insert(uf, u2);
    { ExecutionState flush = std::move(s); }
    db.merge_all();
  }
  Database db;
  TableId uf;
  std::vector<TableId> fns;
  CounterId counter;
};

template <bool General>
Outcome lookup_of(const Tables& t, const Batch& s, bool union_find, int with_default) {
  return outcome_of(s, [&](Mask& m, Bindings& b, Outcome& o) {
    const Table& table = t.db.get_table(union_find ? t.uf : t.fns[s.entries.size()]).table();
    const QueryEntry fallback = with_default == 1 ? QueryEntry::constant(Value(7)) : QueryEntry::var(Variable(5));
    auto run = [&](const auto& concrete) {
      const ColumnId col = union_find ? ColumnId(1) : ColumnId::from_usize(s.entries.size());
      if (with_default == 0) {
        lookup_column<General>(concrete, m, b, s.entries, col, Variable(9));
      } else {
        lookup_column_with_default<General>(concrete, m, b, s.entries, col, fallback, Variable(9));
      }
    };
    if (union_find) {
      run(as_displaced(table));
    } else {
      run(as_sorted_writes(table));
    }
    o.out = raw(b.column(Variable(9)));
  });
}

TEST(MaskedBatch, LookupsAgreeWithTheGeneralForm) {
  Tables t;
  std::mt19937 rng(7);
  for (const char* shape : kShapes) {
    for (int trial = 0; trial < 3; ++trial) {
      const Batch s = make_setup(shape, rng);
      for (bool uf : {false, true}) {
        for (int with_default = 0; with_default < 3; ++with_default) {
          SCOPED_TRACE(std::string("shape '") + shape + "' uf " + std::to_string(uf) + " default " +
                       std::to_string(with_default));
          const Outcome shaped = lookup_of<false>(t, s, uf, with_default);
          EXPECT_EQ(shaped, lookup_of<true>(t, s, uf, with_default));
          // The union-find table takes keys of one value only.
          const bool one_key = std::string(shape).size() == 1;
          EXPECT_EQ(shaped.fault, uf && !one_key ? "attempt to lookup a row with the wrong key" : "");
        }
      }
    }
  }
}

TEST(MaskedBatch, LookupDefaultsOnTheDocumentedBatch) {
  // Keys [7, 8, 9] over a one-key table holding only 8 -> 42.
  Database db;
  const TableId f =
      db.add_table(std::make_unique<SortedWritesTable>(1, 2, std::nullopt, std::vector<ColumnId>{}, nullptr),
                   std::nullopt, {}, {});
  {
    ExecutionState s(db);
    const Value row[2] = {Value(8), Value(42)};
    s.stage_insert(f, row);
  }
  db.merge_all();
  const WrappedTable& table = db.get_table(f);
  struct Case {
    std::optional<QueryEntry> fallback;
    Column out;
    Column live;
  };
  const Case cases[] = {
      {std::nullopt, {0xFFFFFFFF, 42, 0xFFFFFFFF}, {1}},
      {QueryEntry::constant(Value(5)), {5, 42, 5}, {0, 1, 2}},
      {QueryEntry::var(Variable(1)), {10, 42, 12}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    Bindings b;
    b.insert(Variable(0), std::vector<Value>{Value(7), Value(8), Value(9)});
    b.insert(Variable(1), std::vector<Value>{Value(10), Value(11), Value(12)});
    Mask m(3);
    const QueryEntry key[1] = {QueryEntry::var(Variable(0))};
    if (c.fallback) {
      table.lookup_batch_with_default(m, b, key, ColumnId(1), *c.fallback, Variable(2));
    } else {
      table.lookup_batch(m, b, key, ColumnId(1), Variable(2));
    }
    EXPECT_EQ(raw(b.column(Variable(2))), c.out);
    EXPECT_EQ(bits(m), c.live);
  }
}

TEST(MaskedBatch, BatchLookupsAgreeWithSingleLookupsAcrossLongBatches) {
  // A two-key table of 2000 rows, 300 of them removed and 400 replaced by
  // a later merge, looked up in batches longer than the distance the
  // batch lookup reads ahead: each result must be what a single lookup
  // of the row's key gives, for keys present, removed, replaced and never
  // stored, with dead rows between them and at the batch's end.
  Database db;
  const TableId f =
      db.add_table(std::make_unique<SortedWritesTable>(2, 3, std::nullopt, std::vector<ColumnId>{}, nullptr),
                   std::nullopt, {}, {});
  auto stage = [&](std::uint32_t first, std::uint32_t last, std::uint32_t out_base, bool remove) {
    ExecutionState s(db);
    for (std::uint32_t k = first; k < last; ++k) {
      const Value row[3] = {Value(k), Value(k * 7 + 1), Value(out_base + k)};
      if (remove) {
        s.stage_remove(f, std::span<const Value>(row, 2));
      } else {
        s.stage_insert(f, row);
      }
    }
  };
  stage(0, 2000, 10000, false);
  db.merge_all();
  stage(500, 800, 0, true);
  db.merge_all();
  // The table keeps the current row, so the new rows of keys 1000..1400
  // come in after a removal.
  stage(1000, 1400, 0, true);
  db.merge_all();
  stage(1000, 1400, 50000, false);
  db.merge_all();
  const WrappedTable& table = db.get_table(f);
  const SortedWritesTable& concrete = as_sorted_writes(table.table());
  std::mt19937 rng(11);
  for (std::size_t rows : {std::size_t{1}, std::size_t{31}, std::size_t{128}, std::size_t{300}}) {
    SCOPED_TRACE("rows " + std::to_string(rows));
    std::vector<Value> a, b;
    Mask m(rows);
    for (std::size_t i = 0; i < rows; ++i) {
      const std::uint32_t k = static_cast<std::uint32_t>(rng() % 2600);
      a.push_back(Value(k));
      // One key in eight has a second value no row has.
      b.push_back(Value(rng() % 8 == 0 ? k * 7 + 2 : k * 7 + 1));
      if (rng() % 5 == 0 || i + 1 == rows) m.kill(i);
    }
    std::vector<bool> live_before;
    for (std::size_t i = 0; i < rows; ++i) live_before.push_back(m.is_live(i));
    Bindings bindings;
    bindings.insert(Variable(0), a);
    bindings.insert(Variable(1), b);
    const QueryEntry key[2] = {QueryEntry::var(Variable(0)), QueryEntry::var(Variable(1))};
    table.lookup_batch(m, bindings, key, ColumnId(2), Variable(2));
    const std::span<const Value> got = bindings.column(Variable(2));
    ASSERT_EQ(got.size(), rows);
    for (std::size_t i = 0; i < rows; ++i) {
      const Value k[2] = {a[i], b[i]};
      const std::optional<Value> want = live_before[i] ? concrete.lookup(k, ColumnId(2)) : std::nullopt;
      EXPECT_EQ(got[i], want.value_or(kStaleValue)) << "row " << i;
      EXPECT_EQ(m.is_live(i), want.has_value()) << "row " << i;
    }
  }
}

TEST(MaskedBatch, AGuessedLookupAgreesWithTheLookupWhateverTheGuess) {
  // Keys 0..99 stored, 20..39 removed since and 40..59 replaced: a lookup
  // given the row load's guess for its key, or a guess naming another
  // key's slot (as a guess does when two keys share the bits a slot
  // keeps), or no guess, finds what the lookup finds.
  Database db;
  const TableId f =
      db.add_table(std::make_unique<SortedWritesTable>(1, 2, std::nullopt, std::vector<ColumnId>{}, nullptr),
                   std::nullopt, {}, {});
  auto stage = [&](std::uint32_t first, std::uint32_t last, std::uint32_t out_base, bool remove) {
    ExecutionState s(db);
    for (std::uint32_t k = first; k < last; ++k) {
      const Value row[2] = {Value(k), Value(out_base + k)};
      if (remove) {
        s.stage_remove(f, std::span<const Value>(row, 1));
      } else {
        s.stage_insert(f, row);
      }
    }
  };
  stage(0, 100, 1000, false);
  db.merge_all();
  stage(20, 60, 0, true);
  db.merge_all();
  stage(40, 60, 5000, false);
  db.merge_all();
  const SortedWritesTable& t = as_sorted_writes(db.get_table(f).table());
  auto hash_of = [](std::uint32_t k) {
    const Value key[1] = {Value(k)};
    return SortedWritesTable::lookup_hash(key);
  };
  for (std::uint32_t k : {3u, 25u, 45u, 99u, 150u}) {
    const Value key[1] = {Value(k)};
    const std::optional<Value> want = t.lookup(key, ColumnId(1));
    for (std::uint32_t other : {k, 7u, 50u}) {
      SortedWritesTable::RowGuess guess = t.prefetch_row(hash_of(other), t.prefetch_slot(hash_of(other)));
      // A guess that the key is absent holds for its own key only.
      if (other != k) guess.absent = false;
      EXPECT_EQ(t.lookup_guessed(key, hash_of(k), guess, ColumnId(1)), want) << k << " guessed as " << other;
      // The form the batch lookups take leaves the slot alone on a miss.
      Value slot(7);
      EXPECT_EQ(t.find_guessed(key, hash_of(k), guess, ColumnId(1), slot), want.has_value()) << k;
      EXPECT_EQ(slot, want.value_or(Value(7))) << k << " guessed as " << other;
    }
    EXPECT_EQ(t.lookup_guessed(key, hash_of(k), {}, ColumnId(1)), want) << k;
  }
}

// Records its calls; answers the sum of its arguments unless it is
// divisible by 3.
struct Summer : ExternalFunction {
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<Summer>(); }
  std::optional<Value> invoke(ExecutionState&, std::span<const Value> args) override {
    calls.push_back(raw(args));
    std::uint32_t sum = 0;
    for (Value v : args) sum += v.raw();
    if (sum % 3 == 0) return std::nullopt;
    return Value(sum);
  }
  Rows calls;
};

template <bool General>
Outcome external_of(const Batch& s, bool assign) {
  return outcome_of(s, [&](Mask& m, Bindings& b, Outcome& o) {
    Summer f;
    ExecutionState state;
    if (assign) {
      invoke_batch_assign<General>(f, state, m, b, s.entries, Variable(5));
      o.out = raw(b.column(Variable(5)));
    } else {
      invoke_batch<General>(f, state, m, b, s.entries, Variable(9));
      o.out = raw(b.column(Variable(9)));
    }
    o.calls = f.calls;
  });
}

// Keeps its arguments and answers 1, called row by row or, with `rows`,
// handed the batch's live rows at once.
struct Gatherer : ExternalFunction {
  explicit Gatherer(bool rows) : rows_(rows) {}
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<Gatherer>(rows_); }
  std::optional<Value> invoke(ExecutionState&, std::span<const Value> args) override {
    calls.push_back(raw(args));
    return Value(1);
  }
  std::optional<Value> invoke_rows(ExecutionState&, std::span<const Value> rows, std::size_t arity) override {
    for (std::size_t at = 0; at < rows.size(); at += arity) calls.push_back(raw(rows.subspan(at, arity)));
    return Value(1);
  }
  bool takes_rows() const override { return rows_; }
  Rows calls;

 private:
  bool rows_;
};

template <bool General>
Outcome gathered_of(const Batch& s, bool rows) {
  return outcome_of(s, [&](Mask& m, Bindings& b, Outcome& o) {
    Gatherer f(rows);
    ExecutionState state;
    invoke_batch<General>(f, state, m, b, s.entries, Variable(9));
    o.out = raw(b.column(Variable(9)));
    o.calls = f.calls;
  });
}

template <bool General>
Outcome created_rows_of(const Batch& s) {
  return outcome_of(s, [&](Mask& m, Bindings& b, Outcome& o) {
    Tables fresh;
    const TableId table = fresh.fns[s.entries.size()];
    ExecutionState state(fresh.db);
    state.ensure_buffer(table);
    std::vector<Value> out(m.size(), Value(5));
    const WriteVal defaults[1] = {WriteVal::inc_counter(fresh.counter)};
    state.insert_default_rows<General>(m, s.entries, table, defaults, ColumnId::from_usize(s.entries.size()), out, b);
    o.out = raw(out);
    o.calls.push_back({static_cast<std::uint32_t>(state.read_counter(fresh.counter)),
                       static_cast<std::uint32_t>(state.pending_row_count())});
  });
}

TEST(MaskedBatch, CallsAndCreatedRowsAgreeWithTheGeneralForm) {
  std::mt19937 rng(11);
  for (const char* shape : kShapes) {
    for (int trial = 0; trial < 3; ++trial) {
      const Batch s = make_setup(shape, rng);
      SCOPED_TRACE(std::string("shape '") + shape + "'");
      for (bool assign : {false, true}) {
        const Outcome shaped = external_of<false>(s, assign);
        EXPECT_EQ(shaped, external_of<true>(s, assign));
        EXPECT_EQ(shaped.fault, "");
      }
      // A function handed the live rows at once sees the calls row by row
      // would have made, and the batch the same answers.
      const Outcome gathered = gathered_of<false>(s, false);
      EXPECT_EQ(gathered, gathered_of<false>(s, true));
      EXPECT_EQ(gathered, gathered_of<true>(s, true));
      EXPECT_EQ(gathered.fault, "");
      const Outcome created = created_rows_of<false>(s);
      EXPECT_EQ(created, created_rows_of<true>(s));
      EXPECT_EQ(created.fault, "");
    }
  }
  // Assigning into an unbound variable.
  Bindings b;
  b.insert(Variable(0), std::vector<Value>{Value(1)});
  Mask m(1);
  Summer f;
  ExecutionState state;
  EXPECT_EQ(corvane::testing::fault_of([&] { invoke_batch_assign(f, state, m, b, {}, Variable(3)); }),
            "out_var must be bound");
}

}  // namespace masked_batch_test
}  // namespace sarvik
