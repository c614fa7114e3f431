// Building and adding run reports, and their text and JSON forms. The JSON
// writers stream: the report's members are written one by one and each
// iteration record is dumped on its own, so memory grows with one record,
// never with the report.
#include "sarvik/sarvik-reports/run_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "support/print_quote.h"

namespace sarvik::report {
namespace {

using Json = nlohmann::ordered_json;

// One lookup: the names are whole rule texts, hashed once each. Returns
// where the entry is.
template <class Map, class V>
auto add_entry(Map& map, const std::string& key, const V& value) {
  // try_emplace leaves an existing value alone and tells so through inserted; only then is the new
  // value added. The change goes through it.value() because the ordered map's iterators give const
  // access to the pair itself.
  auto [it, inserted] = map.try_emplace(key, value);
  if (!inserted) it.value() += value;
  return it;
}

// Into an empty map (a pass's first report, most unions of a schedule)
// the entries move over whole, names and all, in their order. Otherwise
// each name is first compared with the entry after the one the name before
// it met: the passes of a repeated schedule report the same rules in the
// same order, and comparing two names costs less than hashing one.
template <class Map>
void add_all(Map& into, Map&& from) {
  // Nothing can collide in an empty map, so no name has to be hashed or compared. Past this point
  // the loop reads the entries of from and copies the names that are new.
  if (into.empty()) {
    into = std::move(from);
    return;
  }
  // The index in into of the entry that the next name is expected to match. It only saves hashing:
  // a wrong guess falls through to add_entry, so the sums are the same for any order of names.
  std::size_t next = 0;
  for (const auto& [key, value] : from) {
    if (next < into.size()) {
      // The entries lie in a vector, so nth is plain indexing and the guess costs one string
      // comparison.
      auto guess = into.nth(next);
      if (guess->first == key) {
        guess.value() += value;
        ++next;
        continue;
      }
    }
    // Guessing resumes after the entry just met. With a, b, c in into and a, c in from, a matches
    // at 0, c fails against b, is looked up at 2, and next becomes 3. A new name is appended, so
    // next equals the size and the following name goes straight to the lookup.
    next = static_cast<std::size_t>(add_entry(into, key, value) - into.begin()) + 1;
  }
}

// ---- Text form

std::string seconds(const Duration& d) {
  // Seconds and nanoseconds are joined as a double and rounded to three decimals: 1 second and
  // 234567890 nanoseconds give "1.235". The rounding is for display; sorting in to_text compares
  // the whole numbers.
  return fmt::format("{:.3f}", static_cast<double>(d.secs()) + static_cast<double>(d.nanos()) / 1e9);
}

// A limit on bytes, not characters; the "..." comes on top of it.
constexpr std::size_t kShownNameBytes = 80;

// Line feeds become blanks; past 80 bytes the name is cut at the last
// character boundary within them and "..." added.
std::string shown_rule_name(const std::string& name) {
  std::string shown = name;
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  if (shown.size() <= kShownNameBytes) return shown;
  // shown[cut] is the first byte to be dropped, and it exists because the size is above 80. While
  // it is a UTF-8 continuation byte (10xxxxxx) the cut would split a character, so it moves back.
  // A three-byte character starting at byte 79 is dropped whole: the cut goes from 80 to 79.
  std::size_t cut = kShownNameBytes;
  while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
  shown.resize(cut);
  shown += "...";
  return shown;
}

// Returns null for an absent name. The pointer leads into the map's own storage, so it holds only
// while the map is not changed.
const Duration* find_duration(const RunReport::DurationMap& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// ---- JSON form

Json duration_json(const Duration& d) {
  // ordered_json keeps members in the order they are assigned, so the order of these statements is
  // the order in the output; the same goes for the other writers below.
  Json j = Json::object();
  j["secs"] = d.secs();
  j["nanos"] = d.nanos();
  return j;
}

// A pair becomes a two-element array, such as ["y", 1].
Json var_column_json(const VarColumn& vc) { return Json::array({vc.first, vc.second}); }

Json scan_json(const Scan& s) {
  Json columns = Json::array();
  for (const auto& c : s.columns) columns.push_back(var_column_json(c));
  return Json::array({s.atom, std::move(columns)});
}

// The stage becomes an object with a single member whose key names the alternative, for example
// {"Intersect":{"scans":[["R",["y",1]]]}}. A reader tells the two kinds apart by that key.
Json stage_json(const Stage& stage) {
  Json kind = Json::object();
  if (const auto* in = std::get_if<Intersect>(&stage)) {
    Json scans = Json::array();
    for (const auto& s : in->scans) scans.push_back(Json::array({s.atom, var_column_json(s.var)}));
    Json body = Json::object();
    body["scans"] = std::move(scans);
    kind["Intersect"] = std::move(body);
    return kind;
  }
  const auto& fused = std::get<FusedIntersect>(stage);
  Json rest = Json::array();
  for (const auto& s : fused.to_intersect) rest.push_back(scan_json(s));
  Json body = Json::object();
  body["cover"] = scan_json(fused.cover);
  body["to_intersect"] = std::move(rest);
  kind["FusedIntersect"] = std::move(body);
  return kind;
}

Json plan_json(const Plan& plan) {
  Json stages = Json::array();
  for (const auto& [stage, stats, next] : plan.stages) {
    // Stays null when the stage has no statistics, so each stage is an array of exactly three
    // elements and the successors are always the third.
    Json stats_json = nullptr;
    if (stats) {
      stats_json = Json::object();
      stats_json["num_candidates"] = stats->num_candidates;
      stats_json["num_succeeded"] = stats->num_succeeded;
    }
    Json next_json = Json::array();
    for (auto i : next) next_json.push_back(i);
    stages.push_back(Json::array({stage_json(stage), std::move(stats_json), std::move(next_json)}));
  }
  Json j = Json::object();
  j["stages"] = std::move(stages);
  return j;
}

// Builds the whole tree of one iteration in memory. write_json calls it once per record and drops
// the result after writing it, which is what bounds the memory used.
Json iteration_json(const IterationReport& it) {
  const RuleSetReport& r = it.rule_set_report;
  Json rules = Json::object();
  for (const auto& [name, reports] : r.rule_reports) {
    Json list = Json::array();
    for (const auto& rr : reports) {
      Json one = Json::object();
      // The plan member is written even when there is no plan, as null, so the records of all
      // rules have the same members.
      one["plan"] = rr.plan ? plan_json(*rr.plan) : Json(nullptr);
      one["search_and_apply_time"] = duration_json(rr.search_and_apply_time);
      one["num_matches"] = rr.num_matches;
      list.push_back(std::move(one));
    }
    rules[name] = std::move(list);
  }
  Json set = Json::object();
  set["changed"] = r.changed;
  set["rule_reports"] = std::move(rules);
  set["search_and_apply_time"] = duration_json(r.search_and_apply_time);
  set["merge_time"] = duration_json(r.merge_time);
  Json j = Json::object();
  j["rule_set_report"] = std::move(set);
  j["rebuild_time"] = duration_json(it.rebuild_time);
  return j;
}

Json duration_map_json(const RunReport::DurationMap& map) {
  Json j = Json::object();
  for (const auto& [name, d] : map) j[name] = duration_json(d);
  return j;
}

// Writes pieces to the file, remembering the first failure and writing
// nothing after it.
class JsonStream {
 public:
  JsonStream(std::FILE* file, bool pretty) : file_(file), pretty_(pretty) {}

  void raw(std::string_view text) {
    // After a failure the later calls do nothing, so callers need not check each write and finish
    // reports the first error rather than a later one.
    if (failed_ || text.empty()) return;
    // Cleared first so that fail does not pick up a value left by some earlier call.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail();
  }

  // A value nested `depth` levels deep: nlohmann's layouts are those of
  // the report, so the pretty form only needs its lines moved right.
  void value(const Json& j, std::size_t depth) {
    // An indent of -1 selects the compact layout. The replace handler matters because rule names
    // may hold bytes that are not UTF-8, on which the default handler throws.
    std::string text = j.dump(pretty_ ? 2 : -1, ' ', false, Json::error_handler_t::replace);
    // JSON escapes line feeds inside strings, so each raw one in the dump belongs to the layout
    // and can be followed by blanks without altering a value. At depth 2 each line after the first
    // moves right by four; the first already stands where open_item or key left off.
    if (pretty_ && depth > 0) {
      const std::string shifted = "\n" + std::string(2 * depth, ' ');
      std::string out;
      out.reserve(text.size());
      for (char c : text) {
        if (c == '\n') {
          out += shifted;
        } else {
          out += c;
        }
      }
      text = std::move(out);
    }
    raw(text);
  }

  // The separator and indentation before an element or member at `depth`.
  void open_item(bool first, std::size_t depth) {
    // The compact form has no line breaks, so only the comma between items remains.
    if (!pretty_) {
      if (!first) raw(",");
      return;
    }
    raw(first ? "\n" : ",\n");
    raw(std::string(2 * depth, ' '));
  }

  // Dumping the name as a JSON string adds the quotes and the escapes, which rule texts with
  // quotes or line feeds need.
  void key(const std::string& name) {
    raw(Json(name).dump(-1, ' ', false, Json::error_handler_t::replace));
    raw(pretty_ ? ": " : ":");
  }

  // The depth is that of the container, one less than the depth given to open_item for its
  // elements, so the bracket lines up with the line that opened it.
  void close(char bracket, std::size_t depth) {
    if (pretty_) {
      raw("\n");
      raw(std::string(2 * depth, ' '));
    }
    raw(std::string_view(&bracket, 1));
  }

  // fwrite may only have filled the stream's buffer, so an error such as a full disk can first
  // show at this flush. It must therefore come after the last write. The file is flushed but not
  // closed.
  corvane::Result<corvane::Unit, std::error_code> finish() {
    if (!failed_) {
      errno = 0;
      if (std::fflush(file_) != 0) fail();
    }
    if (failed_) return corvane::err(error_);
    return corvane::Unit{};
  }

 private:
  void fail() {
    failed_ = true;
    // EIO stands in when the C library reported a failure without setting errno; an error code of
    // zero would read as success.
    error_ = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
  }

  std::FILE* file_;
  bool pretty_;
  bool failed_ = false;
  std::error_code error_;
};

// The outer object and the iterations array are laid out by hand through open_item, key and close,
// while the smaller values go through value. The depths passed must match the nesting: 1 for
// members of the report, 2 for iteration records.
corvane::Result<corvane::Unit, std::error_code> write_json(const RunReport& report, std::FILE* file, bool pretty) {
  JsonStream out(file, pretty);
  out.raw("{");
  out.open_item(true, 1);
  out.key("iterations");
  // An empty array is written in one piece because close would put a line break between the
  // brackets in the pretty form, unlike nlohmann's own layout of empty arrays.
  if (report.iterations.empty()) {
    out.raw("[]");
  } else {
    out.raw("[");
    bool first = true;
    for (const auto& it : report.iterations) {
      out.open_item(first, 2);
      first = false;
      out.value(iteration_json(*it), 2);
    }
    out.close(']', 1);
  }
  out.open_item(false, 1);
  out.key("updated");
  out.raw(report.updated ? "true" : "false");
  out.open_item(false, 1);
  out.key("search_and_apply_time_per_rule");
  out.value(duration_map_json(report.search_and_apply_time_per_rule), 1);
  out.open_item(false, 1);
  out.key("num_matches_per_rule");
  Json matches = Json::object();
  for (const auto& [name, n] : report.num_matches_per_rule) matches[name] = n;
  out.value(matches, 1);
  // Pairs each member name with its map, so the order here is the order of the last three members.
  const std::pair<const char*, const RunReport::DurationMap*> per_ruleset[] = {
      {"search_and_apply_time_per_ruleset", &report.search_and_apply_time_per_ruleset},
      {"merge_time_per_ruleset", &report.merge_time_per_ruleset},
      {"rebuild_time_per_ruleset", &report.rebuild_time_per_ruleset},
  };
  for (const auto& [name, map] : per_ruleset) {
    out.open_item(false, 1);
    out.key(name);
    out.value(duration_map_json(*map), 1);
  }
  out.close('}', 0);
  return out.finish();
}

}  // namespace

RunReport RunReport::singleton(const std::string& ruleset, IterationReport iteration) {
  RunReport report;
  // A reference into iteration, which is moved from near the end; whatever is read through r has
  // to be read before that move.
  const RuleSetReport& r = iteration.rule_set_report;
  // Room for every rule up front: each growth would hash every name
  // stored so far again and move the entries.
  report.search_and_apply_time_per_rule.reserve(r.rule_reports.size());
  report.num_matches_per_rule.reserve(r.rule_reports.size());
  // Several reports under one name fold into one entry: match counts of 3 and 4 give 7. A name
  // with no reports still gets an entry of zero.
  for (const auto& [name, records] : r.rule_reports) {
    Duration time;
    std::uint64_t matches = 0;
    for (const auto& rr : records) {
      time += rr.search_and_apply_time;
      matches += rr.num_matches;
    }
    add_entry(report.search_and_apply_time_per_rule, name, time);
    add_entry(report.num_matches_per_rule, name, matches);
  }
  // Entered even when the times are zero, so a rule set that ran is listed in the text form.
  report.search_and_apply_time_per_ruleset.insert({ruleset, r.search_and_apply_time});
  report.merge_time_per_ruleset.insert({ruleset, r.merge_time});
  report.rebuild_time_per_ruleset.insert({ruleset, iteration.rebuild_time});
  report.updated = r.changed;
  // The record becomes const and shared here, so copying a RunReport copies pointers to its
  // iterations and not the records.
  report.iterations.push_back(std::make_shared<const IterationReport>(std::move(iteration)));
  return report;
}

// Taking other by value lets its maps be moved from, and keeps it apart from this report even when
// a report is added to itself.
void RunReport::union_with(RunReport other) {
  iterations.insert(iterations.end(), std::make_move_iterator(other.iterations.begin()),
                    std::make_move_iterator(other.iterations.end()));
  updated = updated || other.updated;
  add_all(search_and_apply_time_per_rule, std::move(other.search_and_apply_time_per_rule));
  add_all(num_matches_per_rule, std::move(other.num_matches_per_rule));
  add_all(search_and_apply_time_per_ruleset, std::move(other.search_and_apply_time_per_ruleset));
  add_all(merge_time_per_ruleset, std::move(other.merge_time_per_ruleset));
  add_all(rebuild_time_per_ruleset, std::move(other.rebuild_time_per_ruleset));
}

// Appends to out and does not clear it, so several reports can be collected in one string.
void RunReport::to_text(std::string& out) const {
  // Holds pointers to the names, since the names are whole rule texts. They stay valid because
  // nothing in this method changes the map.
  std::vector<std::pair<const std::string*, Duration>> rules;
  rules.reserve(search_and_apply_time_per_rule.size());
  for (const auto& [name, d] : search_and_apply_time_per_rule) rules.emplace_back(&name, d);
  // The stable sort is what keeps rules of equal time in map order. Nanoseconds are always below
  // one second, so comparing them only on equal seconds gives the true order of the times.
  std::stable_sort(rules.begin(), rules.end(), [](const auto& a, const auto& b) {
    if (a.second.secs() != b.second.secs()) return a.second.secs() < b.second.secs();
    return a.second.nanos() < b.second.nanos();
  });
  for (const auto& [name, d] : rules) {
    auto m = num_matches_per_rule.find(*name);
    // A rule with a time but no match entry is shown with 0 matches.
    const std::uint64_t matches = m == num_matches_per_rule.end() ? 0 : m->second;
    fmt::format_to(std::back_inserter(out), "Rule {}: search and apply {}s, num matches {}\n",
                   shown_rule_name(*name), seconds(d), matches);
  }

  // Gathers the names found in any of the three maps, each once, in order of first sight: search
  // times for A and merge times for B and A give A, B. The views in seen point at the maps' own
  // keys.
  std::vector<const std::string*> sets;
  std::unordered_set<std::string_view> seen;
  for (const auto* map : {&search_and_apply_time_per_ruleset, &merge_time_per_ruleset, &rebuild_time_per_ruleset}) {
    for (const auto& [name, d] : *map) {
      if (seen.insert(name).second) sets.push_back(&name);
    }
  }
  // Shown for a rule set that is missing from one of the maps.
  const Duration zero;
  for (const std::string* name : sets) {
    const Duration* search = find_duration(search_and_apply_time_per_ruleset, *name);
    const Duration* merge = find_duration(merge_time_per_ruleset, *name);
    const Duration* rebuild = find_duration(rebuild_time_per_ruleset, *name);
    fmt::format_to(std::back_inserter(out), "Ruleset {}: search {}s, merge {}s, rebuild {}s\n", *name,
                   seconds(search ? *search : zero), seconds(merge ? *merge : zero),
                   seconds(rebuild ? *rebuild : zero));
  }
}

std::string RunReport::to_text() const {
  std::string out;
  to_text(out);
  return out;
}

corvane::Result<corvane::Unit, std::error_code> RunReport::to_json(std::FILE* file) const {
  return write_json(*this, file, false);
}

corvane::Result<corvane::Unit, std::error_code> RunReport::to_json_pretty(std::FILE* file) const {
  return write_json(*this, file, true);
}

namespace {

// The show callback turns one value into text, so the same walk serves both durations and counts.
// An empty map gives "{}".
template <class Map, class Show>
std::string debug_map(const Map& map, Show show) {
  std::string out = "{";
  bool first = true;
  for (const auto& [name, value] : map) {
    if (!first) out += ", ";
    first = false;
    out += corvane::quoted(name) + ": " + show(value);
  }
  return out + "}";
}

// Wraps the member function as a plain function, since debug_map calls show(value).
std::string debug_duration(const Duration& d) { return d.debug(); }

}  // namespace

std::string RunReport::debug() const {
  std::string shown = "[";
  for (std::size_t i = 0; i < iterations.size(); ++i) {
    if (i > 0) shown += ", ";
    // The qualification is needed: inside this class a bare debug finds the member, which takes no
    // argument, and hides the namespace's functions.
    shown += report::debug(*iterations[i]);
  }
  shown += "]";
  return fmt::format(
      "RunReport {{ iterations: {}, updated: {}, search_and_apply_time_per_rule: {}, num_matches_per_rule: {}, "
      "search_and_apply_time_per_ruleset: {}, merge_time_per_ruleset: {}, rebuild_time_per_ruleset: {} }}",
      shown, updated, debug_map(search_and_apply_time_per_rule, debug_duration),
      debug_map(num_matches_per_rule, [](std::uint64_t n) { return std::to_string(n); }),
      debug_map(search_and_apply_time_per_ruleset, debug_duration), debug_map(merge_time_per_ruleset, debug_duration),
      debug_map(rebuild_time_per_ruleset, debug_duration));
}

}  // namespace sarvik::report
