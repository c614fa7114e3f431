// The registry: presorts and their reserved names, duplicate sorts and
// presorts, the sort searches, unionability, the hooks around adding a
// sort, and the two prefix checks behind strict mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sarvik/tests/front_end_test_host.h"
#include "support/internal_error.h"

namespace type_info_test {

using front_end_test_host::TestHost;
using sarvik::Span;
using sarvik::TypeError;

// Folds success into "ok", so one string comparison covers both outcomes and a failed check prints
// the error's text.
std::string message(const corvane::Result<corvane::Unit, TypeError>& result) {
  return result.ok() ? "ok" : result.error().to_string();
}

TEST(TypeInfo, PresortsReserveTheirPrimitiveNames) {
  TestHost host;
  const sarvik::TypeInfo& info = host.type_info();
  // The same count is checked again after the refused registration, to show that it reserved
  // nothing. A change to the names the host's presorts reserve has to be followed in both places.
  EXPECT_EQ(info.reserved_primitives().size(), 59u);
  struct Row {
    const char* name;
    bool primitive;
  };
  // Reserved without any registered primitive, registered, neither.
  for (const Row& row : {Row{"vec-range", true}, Row{"unstable-multiset-flat-map", true}, Row{"map-length", true},
                         Row{"+", true}, Row{"value-eq", true}, Row{"vec-ranges", false}, Row{"f", false}}) {
    SCOPED_TRACE(row.name);
    // True for a reserved name as well as for a registered primitive: vec-range passes here
    // although get_prims finds nothing for it in the next test.
    EXPECT_EQ(info.is_primitive(row.name), row.primitive);
  }
  EXPECT_NE(info.get_presort("Vec"), nullptr);
  EXPECT_EQ(info.get_presort("Vec2"), nullptr);

  // A presort registered twice keeps its first entry and reserves nothing
  // more.
  sarvik::TypeInfo& mutable_info = host.type_info();
  // info and mutable_info refer to the same registry, so the checks on info see whatever the call
  // below changed.
  const std::string_view extra[] = {"vec-extra"};
  EXPECT_EQ(message(mutable_info.add_presort("Vec", nullptr, extra, Span::code_at("reg", 2, 1))),
            "At 2:1 of reg\nSort Vec already declared.");
  EXPECT_FALSE(info.is_primitive("vec-extra"));
  EXPECT_EQ(info.reserved_primitives().size(), 59u);
}

TEST(TypeInfo, SortsAndPrimitivesInRegistrationOrder) {
  TestHost host;
  const sarvik::TypeInfo& info = host.type_info();
  std::vector<std::string> names;
  // The expected order is not alphabetical, so a container sorted by name would fail here.
  for (const auto& [name, sort] : info.sorts()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Unit", "String", "bool", "i64", "f64"}));

  // The size is asserted before the two entries are read. Their ids rise in the order they were
  // registered.
  const auto* plus = info.get_prims("+");
  ASSERT_NE(plus, nullptr);
  ASSERT_EQ(plus->size(), 2u);
  EXPECT_LT((*plus)[0].id, (*plus)[1].id);
  // A name that is reserved but has no registered primitive gives null, not an empty list, so
  // callers have to test the pointer.
  EXPECT_EQ(info.get_prims("vec-range"), nullptr);

  // The refused sort is an eq sort while the built-in i64 is not, so the check after it shows
  // which of the two the registry kept.
  EXPECT_EQ(message(host.add_arcsort(std::make_shared<sarvik::EqSort>("i64"), Span::code_at("reg", 3, 4))),
            "At 3:4 of reg\nSort i64 already declared.");
  EXPECT_FALSE(info.get_sort_by_name("i64")->is_eq_sort());
}

TEST(TypeInfo, SortSearches) {
  TestHost host;
  sarvik::TypeInfo& info = host.type_info();
  // The Vec presort is registered at this point, but no sort has been made from it, and a presort
  // alone does not count.
  EXPECT_TRUE(info.get_sorts_by_type<front_end_test_host::VecSort>().empty());
  for (const char* name : {"IntVec", "Other", "RealVec"}) {
    // The Set sort is added between the two Vec sorts, so the search has to skip it and still keep
    // the order of the others.
    const char* kind = std::string(name) == "Other" ? "Set" : "Vec";
    // Calling the presort only yields the sort; add_arcsort is what enters it in the registry.
    auto made = (*info.get_presort(kind))(info, name, {});
    ASSERT_TRUE(made.ok());
    ASSERT_EQ(message(host.add_arcsort(made.value(), Span())), "ok");
  }
  std::vector<std::string> vecs;
  for (const auto& sort : info.get_sorts_by_type<front_end_test_host::VecSort>()) vecs.push_back(sort->name());
  EXPECT_EQ(vecs, (std::vector<std::string>{"IntVec", "RealVec"}));

  EXPECT_EQ(info.get_sort_by_value_type<std::int64_t>()->name(), "i64");
  EXPECT_EQ(info.get_sort_by_value_type<bool>()->name(), "bool");
  // Caught by hand because the message is checked too; ADD_FAILURE covers the case where nothing
  // is thrown.
  try {
    (void)info.get_sort_by_value_type(std::type_index(typeid(float)), "f32");
    ADD_FAILURE() << "no sort stores f32";
  } catch (const corvane::InternalError& e) {
    EXPECT_STREQ(e.what(), "Expected exactly one sort for type f32");
  }
  // A second sort storing std::int64_t makes the search that succeeded above ambiguous. It needs
  // exactly one match, so two are an error just as none are.
  ASSERT_TRUE(host.add_arcsort(std::make_shared<front_end_test_host::StandInSort>(
                                   "i64b", std::type_index(typeid(std::int64_t))),
                               Span())
                  .ok());
  EXPECT_THROW((void)info.get_sort_by_value_type<std::int64_t>(), corvane::InternalError);
}

TEST(TypeInfo, UnionabilityAndGlobals) {
  TestHost host;
  sarvik::TypeInfo& info = host.type_info();
  // Neither sort is added to the registry: is_unionable works from the object passed in and the
  // set of non-unionable names. Both are eq sorts, so only the entry in that set separates them.
  sarvik::EqSort math("Math");
  sarvik::EqSort relation("@RSort");
  info.non_unionable_sorts().insert("@RSort");
  EXPECT_FALSE(info.is_unionable(*host.sort("i64")));
  EXPECT_TRUE(info.is_unionable(math));
  EXPECT_FALSE(info.is_unionable(relation));

  // The prefix alone does not make a global; the name must have an entry in global_sorts.
  EXPECT_FALSE(info.is_global("$x"));
  sarvik::TypeInfo copy = info;
  copy.global_sorts().emplace("$x", host.sort("i64"));
  EXPECT_TRUE(copy.is_global("$x"));
  EXPECT_FALSE(info.is_global("$x"));
  // The copy shares the sort objects.
  EXPECT_EQ(copy.get_sort_by_name("i64").get(), info.get_sort_by_name("i64").get());
}

// Records the two hooks around the registry's insert.
class HookedSort final : public sarvik::Sort {
 public:
  // The vector is borrowed, so it has to be alive whenever a hook runs.
  HookedSort(std::string name, std::vector<std::string>* calls) : name_(std::move(name)), calls_(calls) {}
  std::string name() const override { return name_; }
  bool is_eq_sort() const override { return true; }
  void register_backend_type(sarvik::FrontEndHost& host) const override {
    // The pointer test is printed as 0 or 1, so each entry records whether the name was in the
    // registry when the hook ran.
    calls_->push_back("backend, registered " + std::to_string(host.type_info().get_sort_by_name(name_) != nullptr));
  }
  void register_primitives(sarvik::FrontEndHost& host) const override {
    calls_->push_back("primitives, registered " +
                      std::to_string(host.type_info().get_sort_by_name(name_) != nullptr));
  }

 private:
  std::string name_;
  std::vector<std::string>* calls_;
};

TEST(TypeInfo, AddingASortRunsTheBackendHookEvenForADuplicate) {
  TestHost host;
  std::vector<std::string> calls;
  ASSERT_TRUE(host.add_arcsort(std::make_shared<HookedSort>("H", &calls), Span()).ok());
  EXPECT_EQ(calls, (std::vector<std::string>{"backend, registered 0", "primitives, registered 1"}));
  // Cleared so that the last check sees only the duplicate's calls. The backend hook finds H there
  // from the first sort and records 1; the insert is then refused and the primitives hook does not
  // run.
  calls.clear();
  EXPECT_FALSE(host.add_arcsort(std::make_shared<HookedSort>("H", &calls), Span()).ok());
  EXPECT_EQ(calls, (std::vector<std::string>{"backend, registered 1"}));
}

TEST(TypeInfo, PrefixChecks) {
  const Span at = Span::code_at("rule", 1, 2);
  // The last field marks a reference to a global. The sort can stay null, as these checks go by
  // the name and that flag.
  sarvik::ResolvedVar dollar{"$y", nullptr, false};
  sarvik::ResolvedVar global_ref{"$y", nullptr, true};
  sarvik::ResolvedVar plain{"y", nullptr, false};
  sarvik::ResolvedVar empty{"", nullptr, false};

  TestHost strict;
  strict.set_strict(true);
  EXPECT_EQ(message(strict.check_global_prefix(at, "x")), "At 1:2 of rule\nGlobal `x` must start with `$`.");
  EXPECT_EQ(message(strict.check_global_prefix(at, "$x")), "ok");
  EXPECT_EQ(message(strict.check_non_global_prefix(at, dollar)),
            "At 1:2 of rule\nNon-global variable `$y` must not start with `$`.");
  // A global reference may carry the prefix, and the empty name has no first character to look at.
  for (const auto* var : {&global_ref, &plain, &empty}) EXPECT_EQ(message(strict.check_non_global_prefix(at, *var)), "ok");
  // Strict mode returns the violation as an error and records no warning.
  EXPECT_TRUE(strict.warnings().empty());

  // Without strict mode the first violation of either kind warns once.
  TestHost lax;
  // Three violations of both kinds leave a single warning: the first one silences the other kind
  // as well as its own.
  EXPECT_EQ(message(lax.check_non_global_prefix(at, dollar)), "ok");
  EXPECT_EQ(message(lax.check_global_prefix(at, "x")), "ok");
  EXPECT_EQ(message(lax.check_non_global_prefix(at, dollar)), "ok");
  EXPECT_EQ(lax.warnings(), (std::vector<std::string>{
                                "At 1:2 of rule\nNon-global `$y` should not start with `$`. Enable `--strict-mode` to "
                                "turn this warning into an error. Suppressing additional warnings of this type."}));
  // A new host is needed to see the text for globals, because the one above has already used up
  // its warning.
  TestHost lax_global;
  EXPECT_EQ(message(lax_global.check_global_prefix(at, "x")), "ok");
  EXPECT_EQ(lax_global.warnings(),
            (std::vector<std::string>{"At 1:2 of rule\nGlobal `x` should start with `$`. Enable `--strict-mode` to "
                                      "turn this warning into an error. Suppressing additional warnings of this "
                                      "type."}));
}

}  // namespace type_info_test
