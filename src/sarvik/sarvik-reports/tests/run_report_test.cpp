// Run reports: building one from an iteration, adding reports (their names
// in any order), and their text and JSON forms with exact layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "sarvik/sarvik-reports/run_report.h"

namespace run_report_test {

using namespace sarvik::report;

// The tests build small iteration reports, turn them into run reports with singleton, and compare
// the sums, the text and the JSON with exact expected values. rule and iteration make the input
// records, while json writes a report to a temporary file and reads it back, so the checks see the
// bytes that were written. The union test also uses compact JSON to compare whole reports. The
// text test fills the maps of a RunReport directly, which lets it leave entries out of some maps.
// Each test builds its own reports, so none depends on another having run.
Duration ms(std::uint64_t n) { return Duration::from_nanos(n * 1000000); }

// The plan stays absent here, which the JSON form writes as null; the plan test sets one by hand.
RuleReport rule(Duration time, std::uint64_t matches) { return RuleReport{std::nullopt, time, matches}; }

// The three times are stored as given and not derived from the rule records, so a test can tell a
// rule set's own time from the sum over its rules.
IterationReport iteration(bool changed, std::initializer_list<std::pair<std::string, std::vector<RuleReport>>> rules,
                          Duration search, Duration merge, Duration rebuild) {
  IterationReport it;
  it.rule_set_report.changed = changed;
  // Rules go in one by one in list order, and the tests below rely on that order.
  for (const auto& [name, reports] : rules) it.rule_set_report.rule_reports.insert({name, reports});
  it.rule_set_report.search_and_apply_time = search;
  it.rule_set_report.merge_time = merge;
  // The rebuild time belongs to the iteration, not to its rule set report, and the JSON nests it
  // the same way.
  it.rebuild_time = rebuild;
  return it;
}

// The rewind moves back to the start and also flushes pending output; C requires such a
// positioning call between writing and reading one stream. Appending by count keeps zero bytes,
// and the loop stops at the first read that returns nothing.
std::string read_back(std::FILE* f) {
  std::rewind(f);
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}

std::string json(const RunReport& r, bool pretty) {
  std::FILE* f = std::tmpfile();
  auto result = pretty ? r.to_json_pretty(f) : r.to_json(f);
  // EXPECT is used because ASSERT returns from the function without a value, which a function
  // returning a string does not allow. After a failure the helper still returns whatever was
  // written.
  EXPECT_TRUE(result.ok());
  std::string out = read_back(f);
  std::fclose(f);
  return out;
}

// Rule "a" has two records, so its matches are 2 + 3 = 5; rule "b" has none and must still get an
// entry, with zero matches.
TEST(RunReport, SingletonSumsRecordsOfOneName) {
  RunReport r = RunReport::singleton(
      "rs", iteration(true, {{"a", {rule(ms(600), 2), rule(ms(600), 3)}}, {"b", {}}}, ms(5), ms(6), ms(7)));
  EXPECT_EQ(r.iterations.size(), 1u);
  EXPECT_TRUE(r.updated);
  // 0.6 s + 0.6 s carries into the seconds.
  EXPECT_EQ(r.search_and_apply_time_per_rule.at("a"), Duration(1, 200000000));
  EXPECT_EQ(r.num_matches_per_rule.at("a"), 5u);
  EXPECT_EQ(r.num_matches_per_rule.at("b"), 0u);
  // The set's search time is the 5 ms handed in, not the 1.2 s its rules add up to.
  EXPECT_EQ(r.search_and_apply_time_per_ruleset.at("rs"), ms(5));
  EXPECT_EQ(r.merge_time_per_ruleset.at("rs"), ms(6));
  EXPECT_EQ(r.rebuild_time_per_ruleset.at("rs"), ms(7));

  // A rule set without rules: empty per-rule maps, a zero entry per set.
  RunReport empty = RunReport::singleton("", IterationReport{});
  EXPECT_TRUE(empty.search_and_apply_time_per_rule.empty());
  EXPECT_EQ(empty.rebuild_time_per_ruleset.at(""), Duration());
  EXPECT_FALSE(empty.updated);
}

TEST(RunReport, UnionAddsAndDefaultIsIdentity) {
  RunReport a = RunReport::singleton("rs", iteration(true, {{"x", {rule(ms(1), 1)}}}, ms(1), ms(1), ms(1)));
  RunReport b = RunReport::singleton("rs", iteration(false, {{"x", {rule(ms(2), 4)}}, {"y", {rule(ms(3), 1)}}},
                                                     ms(2), ms(2), ms(2)));
  // The empty report is tried on both sides of the union. Comparing the JSON covers each written
  // field and the order of the names at once.
  RunReport left;
  left.union_with(a);
  EXPECT_EQ(json(left, false), json(a, false));
  RunReport right = a;
  right.union_with(RunReport{});
  EXPECT_EQ(json(right, false), json(a, false));

  // Working on a copy keeps a unchanged for the comparison of iteration records below.
  RunReport sum = a;
  sum.union_with(b);
  EXPECT_EQ(sum.iterations.size(), 2u);
  // The record is shared, not copied.
  EXPECT_EQ(sum.iterations[0], a.iterations[0]);
  // updated sticks once any side had it.
  EXPECT_TRUE(sum.updated);
  // "x" is in both reports: 1 + 4 matches and 1 + 2 ms. "y" is only in b, so its 3 ms arrive
  // unchanged.
  EXPECT_EQ(sum.num_matches_per_rule.at("x"), 5u);
  EXPECT_EQ(sum.search_and_apply_time_per_rule.at("x"), ms(3));
  EXPECT_EQ(sum.search_and_apply_time_per_rule.at("y"), ms(3));
  EXPECT_EQ(sum.search_and_apply_time_per_ruleset.at("rs"), ms(3));
}

// Adding a report whose rules come in the order of the sum so far, in
// another order, among names the sum lacks, or after it, sums each name's
// entries and appends the new names in their order, as adding them one by
// one would.
TEST(RunReport, UnionSumsNamesInAnyOrder) {
  using Names = std::vector<std::string>;
  // The names within one list are distinct, so each name has exactly one record per report; what
  // labels the case in a failure message.
  struct Case {
    const char* what;
    Names sum;
    Names added;
  };
  const std::vector<Case> cases = {
      {"the same order", {"a", "b", "c"}, {"a", "b", "c"}},
      {"reversed", {"a", "b", "c"}, {"c", "b", "a"}},
      {"new names between known ones", {"a", "b", "c"}, {"a", "x", "b", "y", "c", "z"}},
      {"a later run of the sum's tail", {"s", "t", "a", "b"}, {"a", "b", "a2"}},
      {"all new", {"a"}, {"p", "q"}},
      {"names of different lengths with a common start", {"ab", "abc", "a"}, {"a", "ab", "abcd", "abc"}},
  };
  // Each rule gets one record whose match count equals its time in milliseconds, counting up from
  // base. One list of expected numbers can therefore check both maps.
  auto report_of = [](const Names& names, std::uint64_t base) {
    IterationReport it;
    std::uint64_t n = base;
    for (const std::string& name : names) {
      it.rule_set_report.rule_reports.insert({name, {rule(ms(n), n)}});
      ++n;
    }
    return RunReport::singleton("rs", std::move(it));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunReport sum = report_of(c.sum, 1);
    // Starting at 100 keeps the added numbers apart from those of the sum, which start at 1. In
    // the case with x, y and z, "a" becomes 1 + 100 = 101, "b" 2 + 102 = 104 and "c" 3 + 104 =
    // 107, followed by x 101, y 103 and z 105.
    const RunReport added = report_of(c.added, 100);
    // The expected list must be taken before union_with changes sum. It adds names one by one with
    // a linear search, a plain model of the result and its order.
    std::vector<std::pair<std::string, std::uint64_t>> expected;
    for (const auto& [name, matches] : sum.num_matches_per_rule) expected.emplace_back(name, matches);
    for (const auto& [name, matches] : added.num_matches_per_rule) {
      auto at = std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return e.first == name; });
      if (at == expected.end()) {
        expected.emplace_back(name, matches);
      } else {
        at->second += matches;
      }
    }
    sum.union_with(added);
    // Copying into a vector makes the comparison depend on the order of the names as well as on
    // the values.
    std::vector<std::pair<std::string, std::uint64_t>> matches;
    for (const auto& [name, m] : sum.num_matches_per_rule) matches.emplace_back(name, m);
    EXPECT_EQ(matches, expected);
    std::vector<std::pair<std::string, std::uint64_t>> times;
    // Seconds and nanoseconds are turned back into whole milliseconds, so 107 ms gives 0 * 1000 +
    // 107 and matches the same expected list.
    for (const auto& [name, d] : sum.search_and_apply_time_per_rule) times.emplace_back(name, d.secs() * 1000 + d.nanos() / 1000000);
    EXPECT_EQ(times, expected);
  }
}

// Rules come out by rising time although they go in unsorted, and the two rules of 200 ms keep the
// order in which they were inserted.
TEST(RunReport, TextForm) {
  RunReport r;
  EXPECT_EQ(r.to_text(), "");
  // These two names sit on either side of the limit: 80 bytes print whole, while 81 are cut to 80
  // and followed by dots.
  const std::string name80(80, 'a');
  const std::string name81(81, 'b');
  // 79 ASCII bytes, then a two-byte character across the 80-byte mark.
  const std::string cut_inside = std::string(79, 'c') + "\xC3\xA9" + "d";
  r.search_and_apply_time_per_rule.insert({"slow", Duration(1, 500000000)});
  r.search_and_apply_time_per_rule.insert({"fast", ms(200)});
  r.search_and_apply_time_per_rule.insert({"tie", ms(200)});
  r.search_and_apply_time_per_rule.insert({name80, Duration(2, 0)});
  r.search_and_apply_time_per_rule.insert({name81, Duration(3, 0)});
  r.search_and_apply_time_per_rule.insert({cut_inside, Duration(4, 0)});
  // The line break must come out as a space, so that a rule still takes one line of text.
  r.search_and_apply_time_per_rule.insert({"two\nlines", Duration(5, 0)});
  // Only "fast" has a match count; the other rules must print 0 rather than fail or be skipped.
  r.num_matches_per_rule.insert({"fast", 7});
  // Neither set is in all three maps: "s" has no rebuild time and "only_rebuild" has nothing else.
  // Each still gets a line, with zero for what is absent, and the extra 500 ns vanish in the three
  // decimals.
  r.search_and_apply_time_per_ruleset.insert({"s", Duration(1, 500)});
  r.merge_time_per_ruleset.insert({"s", ms(1)});
  r.rebuild_time_per_ruleset.insert({"only_rebuild", ms(2)});
  // The name with the two-byte character is cut to 79 bytes, since a cut at 80 would leave half a
  // character.
  const std::string expected = "Rule fast: search and apply 0.200s, num matches 7\n"
                               "Rule tie: search and apply 0.200s, num matches 0\n"
                               "Rule slow: search and apply 1.500s, num matches 0\n"
                               "Rule " + name80 + ": search and apply 2.000s, num matches 0\n"
                               "Rule " + std::string(80, 'b') + "...: search and apply 3.000s, num matches 0\n"
                               "Rule " + std::string(79, 'c') + "...: search and apply 4.000s, num matches 0\n"
                               "Rule two lines: search and apply 5.000s, num matches 0\n"
                               "Ruleset s: search 1.000s, merge 0.001s, rebuild 0.000s\n"
                               "Ruleset only_rebuild: search 0.000s, merge 0.000s, rebuild 0.002s\n";
  EXPECT_EQ(r.to_text(), expected);
}

TEST(RunReport, EmptyReportJson) {
  RunReport r;
  EXPECT_EQ(json(r, false),
            "{\"iterations\":[],\"updated\":false,\"search_and_apply_time_per_rule\":{},\"num_matches_per_rule\":{},"
            "\"search_and_apply_time_per_ruleset\":{},\"merge_time_per_ruleset\":{},\"rebuild_time_per_ruleset\":{}}");
  // Empty arrays and objects stay on one line in the pretty form too, and no line break follows
  // the last brace.
  EXPECT_EQ(json(r, true),
            "{\n"
            "  \"iterations\": [],\n"
            "  \"updated\": false,\n"
            "  \"search_and_apply_time_per_rule\": {},\n"
            "  \"num_matches_per_rule\": {},\n"
            "  \"search_and_apply_time_per_ruleset\": {},\n"
            "  \"merge_time_per_ruleset\": {},\n"
            "  \"rebuild_time_per_ruleset\": {}\n"
            "}");
}

TEST(RunReport, JsonOfAnIterationWithPlan) {
  // A hex escape in a C++ literal runs on through all following hex digits, so the slash after
  // \x01 also serves to end it.
  IterationReport it = iteration(true, {{"q\"\\\t\x01/\x7f", {rule(Duration(1, 500), 3)}}}, ms(0), ms(0), ms(0));
  RuleReport planned;
  // The first stage has no statistics and a filled list, the second has statistics and empty
  // lists, so both forms of each part are written.
  planned.plan = Plan{{StageEntry{Intersect{{SingleScan{"R", {"y", 1}}}}, std::nullopt, {1}},
                       StageEntry{FusedIntersect{Scan{"S", {{"x", -1}}}, {}}, StageStats{2, 1}, {}}}};
  it.rule_set_report.rule_reports.insert({"p", {planned}});
  RunReport r = RunReport::singleton("", it);
  const std::string compact = json(r, false);
  // Escapes: \" \\ \t \u0001; the slash and byte 7F stay raw; no plan is null.
  EXPECT_NE(compact.find("\"q\\\"\\\\\\t\\u0001/\x7f\":[{\"plan\":null,\"search_and_apply_time\":{\"secs\":1,\"nanos\":500},"
                         "\"num_matches\":3}]"),
            std::string::npos)
      << compact;
  // A stage entry is written as an array of three, in which absent statistics are null and an
  // empty list stays [].
  EXPECT_NE(compact.find("\"plan\":{\"stages\":[[{\"Intersect\":{\"scans\":[[\"R\",[\"y\",1]]]}},null,[1]],"
                         "[{\"FusedIntersect\":{\"cover\":[\"S\",[[\"x\",-1]]],\"to_intersect\":[]}},"
                         "{\"num_candidates\":2,\"num_succeeded\":1},[]]]}"),
            std::string::npos)
      << compact;

  // The 5 ns of rebuild time must show up twice: in the iteration and in the sum per rule set.
  RunReport small = RunReport::singleton("", iteration(false, {}, ms(0), ms(0), Duration(0, 5)));
  EXPECT_EQ(json(small, true),
            "{\n"
            "  \"iterations\": [\n"
            "    {\n"
            "      \"rule_set_report\": {\n"
            "        \"changed\": false,\n"
            "        \"rule_reports\": {},\n"
            "        \"search_and_apply_time\": {\n"
            "          \"secs\": 0,\n"
            "          \"nanos\": 0\n"
            "        },\n"
            "        \"merge_time\": {\n"
            "          \"secs\": 0,\n"
            "          \"nanos\": 0\n"
            "        }\n"
            "      },\n"
            "      \"rebuild_time\": {\n"
            "        \"secs\": 0,\n"
            "        \"nanos\": 5\n"
            "      }\n"
            "    }\n"
            "  ],\n"
            "  \"updated\": false,\n"
            "  \"search_and_apply_time_per_rule\": {},\n"
            "  \"num_matches_per_rule\": {},\n"
            "  \"search_and_apply_time_per_ruleset\": {\n"
            "    \"\": {\n"
            "      \"secs\": 0,\n"
            "      \"nanos\": 0\n"
            "    }\n"
            "  },\n"
            "  \"merge_time_per_ruleset\": {\n"
            "    \"\": {\n"
            "      \"secs\": 0,\n"
            "      \"nanos\": 0\n"
            "    }\n"
            "  },\n"
            "  \"rebuild_time_per_ruleset\": {\n"
            "    \"\": {\n"
            "      \"secs\": 0,\n"
            "      \"nanos\": 5\n"
            "    }\n"
            "  }\n"
            "}");
}

TEST(RunReport, JsonNeverThrowsOnBadNamesAndReportsWriteFailures) {
  // One name holds a byte that never occurs in UTF-8, the other ends in the middle of a two-byte
  // character.
  RunReport r = RunReport::singleton("bad\xff", iteration(false, {{"r\xc3", {rule(ms(1), 1)}}}, ms(0), ms(0), ms(0)));
  const std::string compact = json(r, false);
  // The bad byte is replaced by U+FFFD, whose UTF-8 form is EF BF BD.
  EXPECT_NE(compact.find("\"bad\xEF\xBF\xBD\""), std::string::npos) << compact;

  // On Linux this device opens normally, but writes to it fail as if the disk were full.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // Buffered output may fail only when it is flushed. The result is taken before fclose, so the
  // call itself has to report the error.
  auto result = r.to_json_pretty(full);
  // Closing before the assertion releases the stream even when the assertion ends the test.
  std::fclose(full);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), std::errc::no_space_on_device);
}

}  // namespace run_report_test
