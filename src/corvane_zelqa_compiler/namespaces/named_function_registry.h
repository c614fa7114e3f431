// NamedFunctionRegistry: the named expressions problem assembly stores in
// the instance as named functions. Entries are grouped by name in the order
// the names were first stored; the entries of one group have consecutive
// ids from the group's first id. The registry lives in the compiler, so the
// lookup of ids by name answers after a compilation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "corvane_model/problem.h"
#include "corvane_zelqa_compiler/domains/subscript.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "support/result.h"
#include "zelqa/function.h"
#include "zelqa/instance.h"

namespace corvane::compiler {

class Compiler;

struct NamedFunctionEntry {
  zelqa::Function function;
  std::vector<std::int64_t> subscripts;  // the instance subscripts
  Subscript keys;                        // the key the entry is looked up by
};

struct NamedFunctionGroup {
  std::vector<NamedFunctionEntry> entries;
  std::optional<std::string> description;  // of the registration that made the group
  std::uint64_t first_id = 0;              // entry k has the id first_id + k
};

class NamedFunctionRegistry {
 public:
  // Stores one entry and returns its id (the next one). Without a name the
  // entry goes under "__anon_" + a counter. Under an existing name the
  // entry joins that group, whose description stays.
  std::uint64_t register_function(zelqa::Function function, std::optional<std::string> name,
                                  std::vector<std::int64_t> subscripts, const Subscript& keys,
                                  std::optional<std::string> description);

  // Whether a group of that name exists.
  bool contains(std::string_view name) const;

  // The instance records of every entry, by id: names starting with
  // "__anon_" are dropped, and the one parameter "subscripts" holds the
  // keys as compact JSON. The registry is unchanged.
  zelqa::NamedFunctionMap to_instance_functions() const;

  // The (keys, id) pairs of the group of that name in entry order; nothing
  // when no group has it.
  std::optional<std::vector<std::pair<Subscript, std::uint64_t>>> ids_by_name(std::string_view name) const;

  const tsl::ordered_map<std::string, NamedFunctionGroup>& groups() const { return groups_; }
  std::uint64_t next_id() const { return next_id_; }

 private:
  tsl::ordered_map<std::string, NamedFunctionGroup> groups_;
  std::uint64_t next_id_ = 0;
  std::uint64_t anon_counter_ = 0;
};

// Stores the problem's named expressions marked for the instance, in
// ascending order of their name symbols. A name the registry already holds
// is skipped, so compiling twice on one compiler yields the same named
// functions and ids. Evaluation and conversion failures end the step (no
// frame added); named expressions stored before stay stored.
Result<Unit, CompileError> register_named_functions(Compiler& compiler, const model::Problem& problem);

}  // namespace corvane::compiler
