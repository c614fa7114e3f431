// The process-wide string interner behind Symbol.
#include "support/symbol.h"

#include <deque>
#include <mutex>
#include <shared_mutex>

#include <absl/container/flat_hash_map.h>

#include "support/internal_error.h"

namespace corvane {
namespace {

class Interner {
 public:
  Interner() { texts_.emplace_back(); }  // id 0: "no name"

  std::uint32_t intern(std::string_view text) {
    {
      std::shared_lock lock(mutex_);
      if (auto it = ids_.find(text); it != ids_.end()) return it->second;
    }
    std::unique_lock lock(mutex_);
    if (auto it = ids_.find(text); it != ids_.end()) return it->second;
    if (texts_.size() >= UINT32_MAX) throw InternalError("symbol interner is full");
    // A deque never moves its elements, so views into them stay valid.
    const std::string& stored = texts_.emplace_back(text);
    auto id = static_cast<std::uint32_t>(texts_.size() - 1);
    ids_.emplace(std::string_view(stored), id);
    return id;
  }

  std::string_view text(std::uint32_t id) {
    std::shared_lock lock(mutex_);
    if (id >= texts_.size()) throw InternalError("unknown symbol id " + std::to_string(id));
    return texts_[id];
  }

  bool issued(std::uint32_t id) {
    std::shared_lock lock(mutex_);
    return id < texts_.size();
  }

 private:
  std::shared_mutex mutex_;
  std::deque<std::string> texts_;
  absl::flat_hash_map<std::string_view, std::uint32_t> ids_;
};

Interner& interner() {
  static Interner* instance = new Interner();  // never destroyed: symbols outlive statics
  return *instance;
}

}  // namespace

Symbol Symbol::intern(std::string_view text) { return Symbol(interner().intern(text)); }

Symbol Symbol::from_id(std::uint32_t id) {
  if (id == 0 || !interner().issued(id)) throw InternalError("unknown symbol id " + std::to_string(id));
  return Symbol(id);
}

std::string_view Symbol::str() const { return interner().text(id_); }

}  // namespace corvane
