// Fuzz target: the reader of serialised models, on untrusted bytes. The
// result is a problem or a DecodeError with a message; no exception
// escapes (an InternalError is a finding); an accepted problem writes back
// and reads again as the same problem.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "corvane_model/model_sameness.h"
#include "corvane_protobuf/deserialize.h"
#include "corvane_protobuf/serialize.h"
#include "fuzz_check.h"

namespace {

using corvane::fuzz::require;

// Both reads of an input this size get the 2^20 floor of the budget; a
// larger input's padding could buy a budget its written form does not get.
constexpr std::size_t kMaxInput = 64 * 1024;

void check(std::span<const std::uint8_t> bytes) {
  auto read = corvane::protobuf::deserialize_message(bytes);
  if (!read.ok()) {
    require(!read.error().message().empty(), "a decode error without a message");
    return;
  }
  auto written = corvane::protobuf::serialize_problem(read.value());
  require(written.ok(), "an accepted problem does not write back");
  const std::string& again = written.value();
  auto reread = corvane::protobuf::deserialize_message(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(again.data()), again.size()));
  require(reread.ok(), "a written problem does not read again");
  require(corvane::model::same_problem(reread.value(), read.value()), "a problem read again is not the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  try {
    check(std::span<const std::uint8_t>(data, size));
  } catch (...) {
    require(false, "an exception escaped the reader");
  }
  return 0;
}
