// The generated messages' GetMetadata without a call_once per call once
// their file's descriptors are assigned.
//
// Every GetDescriptor() and GetReflection() of a generated message calls
// protobuf's AssignDescriptors(table, once, metadata), which runs
// std::call_once each time: two thread-local stores and a pthread_once,
// about a hundred instructions, several per field that Python's protobuf
// reads. The link wraps the calls of this library's generated code (see
// CMakeLists.txt, --wrap), and the wrapper below answers from the once
// flags it has seen completed; the first call of each file still goes to
// protobuf, which assigns its descriptors as before.
#include <google/protobuf/generated_message_reflection.h>
#include <google/protobuf/message.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

// protobuf's AssignDescriptors(const DescriptorTable* (*)(), once_flag*,
// const Metadata&), by the name the linker's --wrap gives it.
extern "C" google::protobuf::Metadata
__real__ZN6google8protobuf8internal17AssignDescriptorsEPFPKNS1_15DescriptorTableEvEPSt9once_flagRKNS0_8MetadataE(
    const google::protobuf::internal::DescriptorTable* (*table)(), google::protobuf::internal::once_flag* once,
    const google::protobuf::Metadata& metadata);

namespace {

using google::protobuf::Metadata;
using google::protobuf::internal::DescriptorTable;
using google::protobuf::internal::once_flag;

// The once flags (one per .proto file) whose AssignDescriptors has
// returned, in an open-addressed table keyed by their address: a lookup is
// a load or two, where even a short list's scan took a third of the call
// it saves. An entry is stored with release order once the call has
// returned, so a reader that finds its flag also sees the metadata that
// call filled in. Entries are never removed; when the table is full, a
// file not in it takes protobuf's own call every time.
constexpr std::size_t kSlots = 64;
std::array<std::atomic<const once_flag*>, kSlots> done_flags{};
std::mutex adding;

std::size_t slot_of(const once_flag* once) {
  return (reinterpret_cast<std::uintptr_t>(once) / alignof(once_flag)) % kSlots;
}

bool assigned(const once_flag* once) {
  for (std::size_t i = slot_of(once), probes = 0; probes < kSlots; i = (i + 1) % kSlots, ++probes) {
    const once_flag* held = done_flags[i].load(std::memory_order_acquire);
    if (held == once) return true;
    if (held == nullptr) return false;
  }
  return false;
}

void remember(const once_flag* once) {
  std::lock_guard<std::mutex> lock(adding);
  for (std::size_t i = slot_of(once), probes = 0; probes < kSlots; i = (i + 1) % kSlots, ++probes) {
    const once_flag* held = done_flags[i].load(std::memory_order_relaxed);
    if (held == once) return;
    if (held == nullptr) {
      done_flags[i].store(once, std::memory_order_release);
      return;
    }
  }
}

// Out of line, so that the call that finds its flag saves no registers.
[[gnu::noinline]] Metadata assign_first(const DescriptorTable* (*table)(), once_flag* once, const Metadata& metadata) {
  Metadata result =
      __real__ZN6google8protobuf8internal17AssignDescriptorsEPFPKNS1_15DescriptorTableEvEPSt9once_flagRKNS0_8MetadataE(
          table, once, metadata);
  remember(once);
  return result;
}

}  // namespace

// What the generated code calls instead, by the name --wrap gives it.
extern "C" __attribute__((visibility("hidden"))) Metadata
__wrap__ZN6google8protobuf8internal17AssignDescriptorsEPFPKNS1_15DescriptorTableEvEPSt9once_flagRKNS0_8MetadataE(
    const DescriptorTable* (*table)(), once_flag* once, const Metadata& metadata) {
  if (assigned(once)) return metadata;
  return assign_first(table, once, metadata);
}
