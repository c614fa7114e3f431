// The container kinds stored in ContainerValues: vectors, sets, maps,
// multisets of raw Values, and function values. Each compares and hashes its whole contents,
// rebuild flags included, lists the Values it holds (values(), the order in
// which the registry indexes them) and canonicalises them after unions
// (rebuild_contents, true when anything changed), restoring its own order
// and uniqueness. What a Value means is the caller's sort's business.
//
// Sets, maps and multisets keep their entries in vectors sorted by the
// unsigned Value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sarvik/core-relations/hash.h"
#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/table.h"

namespace sarvik {

struct VecContents {
  bool elements_need_rebuild = false;
  std::vector<Value> elements;

  friend bool operator==(const VecContents&, const VecContents&) = default;
  std::uint64_t hash() const;
  void values(std::vector<Value>& out) const { out.insert(out.end(), elements.begin(), elements.end()); }
  bool rebuild_contents(const Rebuilder& rebuilder);
};

struct SetContents {
  bool elements_need_rebuild = false;
  std::vector<Value> elements;  // ascending, no repetitions

  // The set of `elements` in any order, repetitions dropped.
  static SetContents of(bool elements_need_rebuild, std::vector<Value> elements);
  friend bool operator==(const SetContents&, const SetContents&) = default;
  std::uint64_t hash() const;
  void values(std::vector<Value>& out) const { out.insert(out.end(), elements.begin(), elements.end()); }
  // values() in the order they are listed, which is ascending with no
  // repetitions already: the registry walks them without a sorted copy.
  template <class F>
  void for_each_distinct_value(F&& f) const {
    for (Value e : elements) f(e);
  }
  bool rebuild_contents(const Rebuilder& rebuilder);
};

struct MapContents {
  bool keys_need_rebuild = false;
  bool values_need_rebuild = false;
  std::vector<std::pair<Value, Value>> entries;  // ascending by key, one per key

  friend bool operator==(const MapContents&, const MapContents&) = default;
  std::uint64_t hash() const;
  void values(std::vector<Value>& out) const;
  bool rebuild_contents(const Rebuilder& rebuilder);
};

struct MultiSetContents {
  bool elements_need_rebuild = false;
  std::vector<std::pair<Value, std::uint64_t>> counts;  // ascending by element, counts >= 1
  std::uint64_t total = 0;

  // One occurrence per listed element, in any order.
  static MultiSetContents of(bool elements_need_rebuild, std::vector<Value> elements);
  friend bool operator==(const MultiSetContents&, const MultiSetContents&) = default;
  std::uint64_t hash() const;
  void values(std::vector<Value>& out) const;
  // values() as listed: ascending, each once, as the counts are kept.
  template <class F>
  void for_each_distinct_value(F&& f) const {
    for (const auto& [e, n] : counts) f(e);
  }
  bool rebuild_contents(const Rebuilder& rebuilder);
};

// The function a function value applies: opaque here; the function sort
// hashes and compares it.
class AppliedFunction {
 public:
  virtual ~AppliedFunction() = default;
  virtual void hash_into(ValueHasher& h) const = 0;
  virtual bool equals(const AppliedFunction& other) const = 0;
};

// A captured argument and its sort's answer to whether it may be (or hold)
// an e-class id; the answer takes no part in equality or hashing.
struct CapturedArg {
  Value value;
  bool needs_rebuild = false;
};

struct FunctionContents {
  std::shared_ptr<const AppliedFunction> function;
  std::vector<CapturedArg> args;
  std::string name;

  friend bool operator==(const FunctionContents& a, const FunctionContents& b);
  std::uint64_t hash() const;
  void values(std::vector<Value>& out) const {
    for (const CapturedArg& arg : args) out.push_back(arg.value);
  }
  bool rebuild_contents(const Rebuilder& rebuilder);
};

}  // namespace sarvik
