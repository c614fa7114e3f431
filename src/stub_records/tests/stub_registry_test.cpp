// The registries hold every record once, counted from C++ by walking the
// lists: nothing here calls a producer, so no interpreter is started, and
// the registrations themselves never start one either.
#include <Python.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "corvane_python/stubs/stub_registry.h"

namespace corvane::python::stubs {
namespace stub_registry_test {

// Checks the registered stub records by walking their lists and comparing totals, flags and links
// with fixed expectations. The tests share the process-wide registries and only read them, so
// their order does not matter. Adding or removing a record means updating the numbers here.
template <class Record>
std::size_t count() {
  return stub_records<Record>().size();
}

TEST(StubRegistry, EveryKindHoldsItsRecordsOnce) {
  const std::map<std::string_view, std::size_t> counts{
      {"classes", count<StubClass>()},
      {"method blocks", count<StubMethodBlock>()},
      {"enumerations", count<StubEnum>()},
      {"functions", count<StubFunction>()},
      {"module variables", count<StubModuleVariable>()},
      {"type aliases", count<StubTypeAlias>()},
      {"re-exports", count<StubReexport>()},
      {"module docs", count<StubModuleDoc>()},
  };
  // Both maps use the same labels as keys, so a label changed on one side alone fails the
  // comparison even when the numbers agree.
  const std::map<std::string_view, std::size_t> expected{
      {"classes", 17},          {"method blocks", 56}, {"enumerations", 5}, {"functions", 62},
      {"module variables", 1},  {"type aliases", 3},   {"re-exports", 6},   {"module docs", 1},
  };
  EXPECT_EQ(counts, expected);
}

TEST(StubRegistry, MethodsPropertiesAndTheirFlags) {
  std::size_t methods = 0, overloads = 0, statics = 0, constructors = 0, properties = 0;
  for (const StubMethodBlock* b : stub_records<StubMethodBlock>()) {
    properties += b->properties.size();
    for (const StubMethod& m : b->methods) {
      ++methods;
      // The flag counts as 0 or 1, so the sum is the number of overloads; the two comparisons
      // below work alike.
      overloads += m.overload;
      statics += m.kind == MethodKind::Static;
      constructors += m.kind == MethodKind::Constructor;
    }
  }
  EXPECT_EQ(methods, 410u);
  EXPECT_EQ(overloads, 43u);
  EXPECT_EQ(statics, 6u);
  EXPECT_EQ(constructors, 5u);
  EXPECT_EQ(properties, 51u);

  std::size_t function_overloads = 0;
  for (const StubFunction* f : stub_records<StubFunction>()) {
    // Functions that are not overloads may name a module; of the 62 entries, 45 are skipped here.
    if (!f->overload) continue;
    ++function_overloads;
    // An overload entry joins the function of its name in the default module.
    EXPECT_TRUE(f->module.empty()) << f->name;
  }
  EXPECT_EQ(function_overloads, 17u);
}

TEST(StubRegistry, EveryBlockJoinsAClassAndNoRecordIsListedTwice) {
  std::map<std::string_view, int> keys;
  // A missing key starts at zero, so a class registered twice ends at 2 and fails below.
  for (const StubClass* c : stub_records<StubClass>()) ++keys[c->key];
  for (const auto& [key, n] : keys) EXPECT_EQ(n, 1) << key;
  std::map<const StubMethodBlock*, int> seen;
  for (const StubMethodBlock* b : stub_records<StubMethodBlock>()) {
    EXPECT_TRUE(keys.count(b->class_key)) << b->class_key;
    // Compared by address: several blocks may share one class key, but the same block must not
    // appear twice.
    EXPECT_EQ(++seen[b], 1) << b->class_key;
  }
}

TEST(StubRegistry, LoadingTheRecordsStartsNoInterpreter) { EXPECT_FALSE(Py_IsInitialized()); }

}  // namespace stub_registry_test
}  // namespace corvane::python::stubs
