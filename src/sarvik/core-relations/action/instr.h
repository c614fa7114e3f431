// The instructions of action programs, as data. A rule's action half is a
// straight-line list of Instr that the interpreter runs over each batch of
// matches; the rule builder's emitters are the only writers, and they check
// every key and row length against the table's shape first.
//
// The alternatives of Instr::Op keep their positions: the position is the
// instruction's tag (0 LookupOrInsert ... 12 ReadCounter, 13 InsertIfNe,
// 14 InsertIfDrawn).
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/pool.h"

namespace sarvik {

// An operand: a variable of the rule (its value in each match) or a
// constant.
struct QueryEntry {
  enum class Tag : std::uint8_t { Var = 0, Const = 1 };

  static QueryEntry var(Variable v) { return {Tag::Var, v.raw()}; }
  static QueryEntry constant(Value v) { return {Tag::Const, v.raw()}; }

  bool is_var() const { return tag == Tag::Var; }
  Variable as_var() const { return Variable(payload); }
  Value as_const() const { return Value(payload); }

  friend bool operator==(const QueryEntry&, const QueryEntry&) = default;

  Tag tag = Tag::Const;
  std::uint32_t payload = 0;
};

// One non-key column of a row made by LookupOrInsert.
struct WriteVal {
  // The entry's value in the current match.
  struct Entry {
    QueryEntry entry;
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  // A fresh value: the counter before an increment by one.
  struct IncCounter {
    CounterId counter;
    friend bool operator==(const IncCounter&, const IncCounter&) = default;
  };
  // A copy of the value at `index` of the row built so far (keys first).
  struct CurrentVal {
    std::size_t index = 0;
    friend bool operator==(const CurrentVal&, const CurrentVal&) = default;
  };

  static WriteVal query_entry(QueryEntry e) { return {Entry{e}}; }
  static WriteVal inc_counter(CounterId c) { return {IncCounter{c}}; }
  static WriteVal current_val(std::size_t index) { return {CurrentVal{index}}; }

  friend bool operator==(const WriteVal&, const WriteVal&) = default;

  std::variant<Entry, IncCounter, CurrentVal> val;
};

using Entries = std::vector<QueryEntry>;

struct Instr {
  struct LookupOrInsert {
    TableId table;
    Entries args;
    std::vector<WriteVal> defaults;
    ColumnId dst_col;
    Variable dst_var;
    friend bool operator==(const LookupOrInsert&, const LookupOrInsert&) = default;
  };
  struct LookupWithDefault {
    TableId table;
    Entries args;
    ColumnId dst_col;
    QueryEntry fallback;
    Variable dst_var;
    friend bool operator==(const LookupWithDefault&, const LookupWithDefault&) = default;
  };
  struct Lookup {
    TableId table;
    Entries args;
    ColumnId dst_col;
    Variable dst_var;
    friend bool operator==(const Lookup&, const Lookup&) = default;
  };
  struct LookupWithFallback {
    TableId table;
    Entries args;
    ExternalFunctionId func;
    Entries func_args;
    ColumnId dst_col;
    Variable dst_var;
    friend bool operator==(const LookupWithFallback&, const LookupWithFallback&) = default;
  };
  struct Insert {
    TableId table;
    Entries vals;
    friend bool operator==(const Insert&, const Insert&) = default;
  };
  struct InsertIfEq {
    TableId table;
    QueryEntry l;
    QueryEntry r;
    Entries vals;
    friend bool operator==(const InsertIfEq&, const InsertIfEq&) = default;
  };
  struct Remove {
    TableId table;
    Entries args;
    friend bool operator==(const Remove&, const Remove&) = default;
  };
  struct CallExternal {
    ExternalFunctionId func;
    Entries args;
    Variable dst_var;
    friend bool operator==(const CallExternal&, const CallExternal&) = default;
  };
  struct CallExternalWithFallback {
    ExternalFunctionId f1;
    Entries args1;
    ExternalFunctionId f2;
    Entries args2;
    Variable dst_var;
    friend bool operator==(const CallExternalWithFallback&, const CallExternalWithFallback&) = default;
  };
  struct AssertEq {
    QueryEntry l;
    QueryEntry r;
    friend bool operator==(const AssertEq&, const AssertEq&) = default;
  };
  struct AssertNe {
    QueryEntry l;
    QueryEntry r;
    friend bool operator==(const AssertNe&, const AssertNe&) = default;
  };
  // Keeps a row when some pair (ops[j], ops[divider + j]) differs.
  struct AssertAnyNe {
    Entries ops;
    std::size_t divider = 0;
    friend bool operator==(const AssertAnyNe&, const AssertAnyNe&) = default;
  };
  struct ReadCounter {
    CounterId counter;
    Variable dst_var;
    friend bool operator==(const ReadCounter&, const ReadCounter&) = default;
  };
  // Inserts the row of each match whose two operands differ; unlike
  // AssertNe, a match they are equal in goes on to the later actions.
  struct InsertIfNe {
    TableId table;
    QueryEntry l;
    QueryEntry r;
    Entries vals;
    friend bool operator==(const InsertIfNe&, const InsertIfNe&) = default;
  };
  // Inserts the row of each match whose variable `drawn` holds an id a
  // lookup-or-insert of this program drew for it, a row it created; a
  // match whose id a table held, or a row created before it made, goes on
  // to the later actions without a row.
  struct InsertIfDrawn {
    TableId table;
    Variable drawn;
    Entries vals;
    friend bool operator==(const InsertIfDrawn&, const InsertIfDrawn&) = default;
  };

  using Op = std::variant<LookupOrInsert, LookupWithDefault, Lookup, LookupWithFallback, Insert, InsertIfEq, Remove,
                          CallExternal, CallExternalWithFallback, AssertEq, AssertNe, AssertAnyNe, ReadCounter,
                          InsertIfNe, InsertIfDrawn>;

  std::size_t tag() const { return op.index(); }
  friend bool operator==(const Instr&, const Instr&) = default;

  Op op;
};

// The instruction lists rules are built in: kept above 256 instructions.
template <> struct PoolKind<kInstrVecs> : VectorPoolKind<Instr, 1 * kMiB, 256> {};

}  // namespace sarvik
