// Everything facts leave in an engine instance, to compare two roads of
// entering them.
#pragma once

#include <cstdint>
#include <vector>

#include "sarvik/core-relations/tests/table_rows.h"
#include "sarvik/driver/egraph.h"

namespace corvane::sarvik_conversion::testing {

// Each table's raw rows (ids, timestamps and subsumption flags), the
// union-find, the next fresh id and the clock.
struct EngineState {
  std::vector<std::vector<std::vector<std::uint32_t>>> tables;
  std::uint64_t next_id = 0;
  std::uint64_t clock = 0;
  friend bool operator==(const EngineState&, const EngineState&) = default;
};

inline EngineState engine_state(sarvik::EGraph& egraph) {
  EngineState state;
  const sarvik_bridge::BackendEGraph& backend = egraph.backend();
  for (const auto& [name, function] : egraph.functions()) {
    state.tables.push_back(
        sarvik::table_rows::rows_of(backend.database(), backend.function_info(function.backend_id).table));
  }
  state.tables.push_back(sarvik::table_rows::rows_of(backend.database(), backend.uf_table()));
  state.next_id = backend.database().counters().read(backend.id_counter());
  state.clock = backend.current_timestamp().raw();
  return state;
}

}  // namespace corvane::sarvik_conversion::testing
