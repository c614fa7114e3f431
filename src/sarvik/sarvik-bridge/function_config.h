// What a function is declared with: its schema, its name, what a lookup of
// a missing key does (FunctionDefault) and how two values for one key are
// combined (MergeFn).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sarvik/sarvik-bridge/column_ty.h"
#include "sarvik/sarvik-bridge/ids.h"

namespace sarvik_bridge {

class BackendEGraph;

struct FunctionDefault {
  enum class Tag : std::uint8_t { FreshId = 0, Fail = 1, Const = 2 };

  // A new e-class id from the e-graph's id counter.
  static FunctionDefault fresh_id() { return {Tag::FreshId, Value(0)}; }
  // The lookup fails (its panic message is recorded).
  static FunctionDefault fail() { return {Tag::Fail, Value(0)}; }
  // A row with this value is inserted.
  static FunctionDefault constant(Value v) { return {Tag::Const, v}; }

  friend bool operator==(const FunctionDefault&, const FunctionDefault&) = default;
  // "FreshId", "Fail" or "Const(Value(5))".
  std::string debug() const;

  Tag tag = Tag::FreshId;
  Value value;  // Const only
};

// A merge function as declared. Trees of any depth copy and drop without
// recursion, so a chain of 10^5 nested calls is as safe as a flat one.
class MergeFn {
 public:
  enum class Tag : std::uint8_t {
    AssertEq = 0,
    UnionId = 1,
    Primitive = 2,
    Function = 3,
    Old = 4,
    New = 5,
    Const = 6,
    Unite = 7,
    Link = 8
  };

  static MergeFn assert_eq() { return MergeFn(Tag::AssertEq); }
  static MergeFn union_id() { return MergeFn(Tag::UnionId); }
  static MergeFn primitive(ExternalFunctionId prim, std::vector<MergeFn> args);
  static MergeFn function(FunctionId func, std::vector<MergeFn> args);
  static MergeFn old() { return MergeFn(Tag::Old); }
  static MergeFn new_val() { return MergeFn(Tag::New); }
  static MergeFn constant(Value v);
  // The smaller of two ids, which, when they differ, are united in a
  // union-find kept in a parent table (`index`, one key; an id without an
  // entry is its own): their entries, when those differ, are united by
  // the smaller as the larger's entry, whose own merge (see link) keeps
  // any parent it lowers. For a term table whose union-find is such a
  // table, where the engine's own is unused.
  static MergeFn unite(FunctionId index);
  // The smaller of two ids held at one key of a union-find's parent
  // table: when they differ and the larger is not the key itself (whose
  // class the smaller now holds), the larger still needs the smaller as
  // its parent, so the edge from the larger to the smaller is staged in
  // `edges` (two keys, whose value no one reads) for a rule to set.
  static MergeFn link(FunctionId edges);

  MergeFn() = default;  // AssertEq
  MergeFn(const MergeFn& other);
  MergeFn(MergeFn&& other) noexcept = default;
  MergeFn& operator=(const MergeFn& other);
  MergeFn& operator=(MergeFn&& other) noexcept;
  ~MergeFn();

  Tag tag() const { return tag_; }
  ExternalFunctionId prim() const { return prim_; }
  FunctionId func() const { return func_; }
  Value value() const { return value_; }
  const std::vector<MergeFn>& args() const { return args_; }

  // Adds the tables the merge reads to `reads` and those it writes to
  // `writes`: a Function node's table to both, the union-find table to the
  // writes for UnionId (unless proofs are on), a Unite node's index table
  // to both, a Link node's edge table to the writes. Each set stays sorted and
  // free of repeats. Faults on an undeclared function.
  void fill_deps(const BackendEGraph& egraph, std::vector<TableId>& reads, std::vector<TableId>& writes) const;

 private:
  explicit MergeFn(Tag tag) : tag_(tag) {}

  Tag tag_ = Tag::AssertEq;
  ExternalFunctionId prim_;  // Primitive
  FunctionId func_;          // Function, Unite (the index), Link (the edges)
  Value value_;              // Const
  std::vector<MergeFn> args_;
};

struct FunctionConfig {
  // The key columns, then the return column; at least one entry.
  std::vector<ColumnTy> schema;
  // The table's name in the database and part of merge messages.
  std::string name;
  FunctionDefault default_val;
  MergeFn merge;
  // Rows carry a subsumed flag.
  bool can_subsume = false;
  // Whether rows are written from values kept across rebuilds (a
  // scheduler's kept matches), so that each rebuild canonicalises the rows
  // added since the one before whatever the table's size.
  bool rows_from_kept_values = false;
};

}  // namespace sarvik_bridge
