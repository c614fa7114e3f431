// The typed description of the module's Python interface, from which
// scripts/stubgen.py writes the package's .pyi files: constant records of
// every class, method block, enumeration, function, module variable, type
// alias, re-export and module docstring, each pushed by a static
// initialiser onto a process-wide list of its kind while the library loads.
//
// The module's behaviour never depends on the records: nothing but the
// private `_stub_records()` reads a list, and importing the module reads
// none. Annotation and default texts are built only when asked for, by
// producers (functions without arguments that return a new value each call).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::python::stubs {

// An annotation as a stub shows it, with what the text needs: the modules to
// import, and for each class of the system named in it, its module. The
// defining module is set only when the text is a reference to one class.
struct StubTypeText {
  std::string text;
  std::optional<std::string> defining_module;
  std::set<std::string> imports;
  std::map<std::string, std::string> name_references;
};

using TypeProducer = StubTypeText (*)();
using TextProducer = std::string (*)();
using ModuleProducer = std::optional<std::string> (*)();

// A parameter's default: its Python text and, for a default whose declared
// type is a class reference, that class's module. No text: no default.
struct StubDefault {
  TextProducer text = nullptr;
  ModuleProducer module = nullptr;
};

enum class ParameterKind : std::uint8_t { PositionalOnly, PositionalOrKeyword, KeywordOnly, VarPositional };

struct StubParameter {
  std::string_view name{};
  ParameterKind kind = ParameterKind::PositionalOrKeyword;
  TypeProducer type = nullptr;
  StubDefault default_value{};
};

struct StubDeprecation {
  std::string_view since{};
  std::string_view note{};
};

struct StubProperty {
  const StubDeprecation* deprecation = nullptr;
  std::string_view name{};
  TypeProducer type = nullptr;
  std::string_view doc{};
  TypeProducer default_value = nullptr;
};

enum class MethodKind : std::uint8_t { Instance, Static, Constructor };

struct StubMethod {
  const StubDeprecation* deprecation = nullptr;
  // Rules of static type checkers the stub line silences.
  std::span<const std::string_view> suppress{};
  std::string_view name{};
  std::span<const StubParameter> parameters{};  // the receiver left out
  TypeProducer result = nullptr;
  std::string_view doc{};
  MethodKind kind = MethodKind::Instance;
  bool overload = false;
};

// `key` is the native class's "module.Name" (its type name), the key by
// which method blocks and enumerations join their class.
struct StubClass {
  std::string_view module{};
  std::string_view name{};
  std::string_view doc{};
  std::span<const StubProperty> properties{};
  std::span<const StubProperty> setters{};
  std::span<const TypeProducer> bases{};
  std::string_view key{};
  bool defines_equality = false;  // `Type` only
  bool subclassable = false;      // the exception classes only
};

struct StubClassAttribute {
  std::string_view name{};
  TypeProducer type = nullptr;
};

struct StubMethodBlock {
  std::string_view class_key{};
  std::span<const StubClassAttribute> attributes{};
  std::span<const StubProperty> properties{};
  std::span<const StubProperty> setters{};
  std::span<const StubMethod> methods{};
  // Where the block's record is written: what the writer orders blocks by.
  std::source_location where = std::source_location::current();
};

struct StubEnumMember {
  std::string_view name{};
  std::string_view doc{};
};

struct StubEnum {
  std::string_view class_key{};
  std::string_view name{};
  std::string_view doc{};
  std::span<const StubEnumMember> members{};
  std::string_view module{};
};

struct StubFunction {
  const StubDeprecation* deprecation = nullptr;
  std::string_view name{};
  std::span<const StubParameter> parameters{};
  TypeProducer result = nullptr;
  std::string_view doc{};
  // Empty for an overload entry: it belongs with the function of its name in
  // the package's default module, corvane._corvane.
  std::string_view module{};
  bool overload = false;
  std::source_location where = std::source_location::current();
};

struct StubModuleVariable {
  std::string_view name{};
  std::string_view module{};
  TypeProducer type = nullptr;
  StubDefault default_value{};
};

struct StubTypeAlias {
  std::string_view name{};
  std::string_view module{};
  TypeProducer type = nullptr;
  std::string_view doc{};
};

// Every public member of `source` appears in `target`, and so do `names`
// (which may name private members) when `all_plus_names` is set.
struct StubReexport {
  bool all_plus_names = false;
  std::span<const std::string_view> names{};
  std::string_view target{};
  std::string_view source{};
};

struct StubModuleDoc {
  std::string_view module{};
  TextProducer doc = nullptr;
};

// One list per record kind: static nodes pushed at the head with a
// compare-and-swap, never removed. The heads are constant-initialised, so a
// push from any initialiser finds them ready.
template <class Record>
struct StubNode {
  const Record* record = nullptr;
  const StubNode* next = nullptr;
};

// The list heads are plain globals (stub_registry.cpp), one per kind, not
// inline or template variables: those are "unique" symbols that the dynamic
// loader merges across every extension module of the process, so a second
// module linking the records (the test module) would push onto the first
// one's lists.
template <class Record>
struct StubRegistry;

#define CORVANE_STUB_REGISTRY(Record)                                                      \
  extern constinit std::atomic<const StubNode<Record>*> Record##_head;                     \
  template <>                                                                               \
  struct StubRegistry<Record> {                                                             \
    static std::atomic<const StubNode<Record>*>& head() noexcept { return Record##_head; } \
  };
CORVANE_STUB_REGISTRY(StubClass)
CORVANE_STUB_REGISTRY(StubMethodBlock)
CORVANE_STUB_REGISTRY(StubEnum)
CORVANE_STUB_REGISTRY(StubFunction)
CORVANE_STUB_REGISTRY(StubModuleVariable)
CORVANE_STUB_REGISTRY(StubTypeAlias)
CORVANE_STUB_REGISTRY(StubReexport)
CORVANE_STUB_REGISTRY(StubModuleDoc)
#undef CORVANE_STUB_REGISTRY

template <class Record>
void push_stub_node(StubNode<Record>& node) noexcept {
  auto& head = StubRegistry<Record>::head();
  const StubNode<Record>* seen = head.load(std::memory_order_relaxed);
  do {
    node.next = seen;
  } while (!head.compare_exchange_weak(seen, &node, std::memory_order_release, std::memory_order_relaxed));
}

// A namespace-scope object of this type registers its record while the
// library loads. The record must be a constant with static storage.
template <class Record>
class StubRegistration {
 public:
  explicit StubRegistration(const Record& record) noexcept : node_{&record} { push_stub_node(node_); }
  StubRegistration(const StubRegistration&) = delete;
  StubRegistration& operator=(const StubRegistration&) = delete;

 private:
  StubNode<Record> node_;
};

// Registers every record of a constant array, in its order.
template <class Record, std::size_t N>
class StubArrayRegistration {
 public:
  explicit StubArrayRegistration(const Record (&records)[N]) noexcept {
    for (std::size_t i = 0; i < N; ++i) {
      nodes_[i].record = &records[i];
      push_stub_node(nodes_[i]);
    }
  }
  StubArrayRegistration(const StubArrayRegistration&) = delete;
  StubArrayRegistration& operator=(const StubArrayRegistration&) = delete;

 private:
  StubNode<Record> nodes_[N]{};
};

// The registered records of one kind, newest first (the reverse of the
// initialisers' order, which the build decides: callers order by position
// or name).
template <class Record>
std::vector<const Record*> stub_records() {
  std::vector<const Record*> out;
  for (const StubNode<Record>* n = StubRegistry<Record>::head().load(std::memory_order_acquire); n != nullptr;
       n = n->next) {
    out.push_back(n->record);
  }
  return out;
}

}  // namespace corvane::python::stubs
