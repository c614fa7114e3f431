// Model-serialisation benchmark on two models: (a) 10^5 declarations
// (placeholders, decision variables and named expressions over N) and (b)
// the objective e = e + c[i] * x[i] over 2 x 10^5 terms (about 10^6 nodes).
// For each: the size and the time and rate of writing, the rate of decoding
// the wire form beside protoc's generated parser of the same schema, the
// time of the full read (decoding, rebuilding and typing) and per item, and
// the peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <span>
#include <string>

#include "corvane_model/named_declarations.h"
#include "corvane_model/problem.h"
#include "corvane_protobuf/decode_message.h"
#include "corvane_protobuf/deserialize.h"
#include "corvane_protobuf/serialize.h"
#include "corvane_schema/model.pb.h"

namespace {

using namespace corvane;
using namespace corvane::ast;
using namespace corvane::model;
using Clock = std::chrono::steady_clock;

LExpr var(std::string_view name) { return LExpr(Expr::make(node::FVar{Symbol::intern(name), LaTeXMetadata{}})); }
LExpr num(std::int64_t v) { return LExpr(Expr::make(node::Literal{Located<Literal>(Literal::integer(v)), LaTeXMetadata{}})); }
LExpr at(LExpr base, LExpr index) {
  return LExpr(Expr::make(node::Subscript{std::move(base), Located<std::vector<LExpr>>({std::move(index)}), LaTeXMetadata{}}));
}
LExpr binary(BinaryNumericOp op, LExpr l, LExpr r) {
  return LExpr(Expr::make(node::OverloadedBinaryNumeric{Located<BinaryNumericOp>(op), std::move(l), std::move(r), LaTeXMetadata{}}));
}

// SkipWithError marks the state as failed, and a range-for over a failed state runs no iterations.
// A refusal while the model is being built therefore keeps measure from being reached with an
// incomplete model.
void require(benchmark::State& state, bool ok, const char* what) {
  if (!ok) state.SkipWithError(what);
}

// Both models call this first, because the shapes they declare afterwards refer to N by name.
void declare_length(benchmark::State& state, Problem& p) {
  PlaceholderArgs n;
  n.name = "N";
  require(state, p.define_placeholder(std::move(n), DtypeAnnotation{ScalarKind::Natural}, SrcSpan()).ok(), "N refused");
}

// A third of the declarations each: a[i] of shape [N], x[i] of shape [N],
// s[i] = a[i][0] + 1.
Problem declarations(benchmark::State& state, int items) {
  Problem p = Problem::create("declarations", ProblemSense::Minimize, std::nullopt);
  declare_length(state, p);
  // With items = 100000 the loop makes 33333 passes of three declarations, 99999 in all, and N
  // brings the model to exactly 100000.
  for (int i = 0; i < items / 3; ++i) {
    // The suffix keeps the names distinct between passes: i = 7 declares a7, x7 and s7.
    const std::string k = std::to_string(i);
    PlaceholderArgs a;
    a.name = "a" + k;
    a.shape = std::vector<ShapeEntry>{ShapeEntry::of(var("N"))};
    require(state, p.define_placeholder(std::move(a), DtypeAnnotation{ScalarKind::Float}, SrcSpan()).ok(), "a refused");
    DecisionVarArgs x;
    x.name = "x" + k;
    x.shape = std::vector<LExpr>{var("N")};
    x.lower_bound = num(0);
    x.upper_bound = num(1);
    require(state, p.define_decision_var(std::move(x), SrcSpan()).ok(), "x refused");
    NamedExprArgs s;
    s.name = "s" + k;
    // The definition refers to the placeholder by its name alone, through a new variable node, so
    // it has to spell the name just as a.name does above.
    s.definition = binary(BinaryNumericOp::Add, at(var("a" + k), num(0)), num(1));
    require(state, define_named_expr(p, std::move(s), SrcSpan()).ok(), "s refused");
  }
  return p;
}

Problem long_sum(benchmark::State& state, int terms) {
  Problem p = Problem::create("sum", ProblemSense::Minimize, std::nullopt);
  declare_length(state, p);
  PlaceholderArgs c;
  c.name = "c";
  c.shape = std::vector<ShapeEntry>{ShapeEntry::of(var("N"))};
  require(state, p.define_placeholder(std::move(c), DtypeAnnotation{ScalarKind::Float}, SrcSpan()).ok(), "c refused");
  DecisionVarArgs x;
  x.name = "x";
  x.shape = std::vector<LExpr>{var("N")};
  x.lower_bound = num(0);
  x.upper_bound = num(1);
  require(state, p.define_decision_var(std::move(x), SrcSpan()).ok(), "x refused");
  // The literal 0 stays in the tree as the leftmost leaf, so the objective holds one Add for each
  // term.
  LExpr e = num(0);
  for (int i = 0; i < terms; ++i) {
    LExpr index = num(i);
    // The old sum becomes the left operand, giving ((0 + c[0] * x[0]) + c[1] * x[1]) and so on.
    // The depth grows with the number of terms, so 200000 terms nest 200000 additions.
    e = binary(BinaryNumericOp::Add, std::move(e), binary(BinaryNumericOp::Mul, at(var("c"), index), at(var("x"), index)));
  }
  require(state, p.set_objective(e).ok(), "objective refused");
  return p;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The bytes written in the first step are the input of all three readers, and each step has its
// own start time. The items argument only divides the time of the full read.
void measure(benchmark::State& state, const Problem& p, double items) {
  const auto t0 = Clock::now();
  auto written = protobuf::serialize_problem(p);
  const double write_s = seconds_since(t0);
  require(state, written.ok(), "write failed");
  // This reference and the view below borrow the string held by written, which has to stay alive
  // and unchanged until the last reader is done.
  const std::string& bytes = written.value();
  const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const double mb = static_cast<double>(bytes.size()) / 1e6;

  const auto t1 = Clock::now();
  // The decoded result is a temporary that ends with this statement, so releasing it counts in
  // decode_s. The peer message below is declared before its clock starts and outlives the reading
  // of it.
  require(state, protobuf::decode_message(view).has_value(), "wire decode failed");
  const double decode_s = seconds_since(t1);

  corvane_schema::Message peer;
  const auto t2 = Clock::now();
  require(state, peer.ParseFromString(bytes), "peer parse failed");
  const double peer_s = seconds_since(t2);

  const auto t3 = Clock::now();
  // The full read starts again from the wire bytes, so its time includes a decoding of its own.
  require(state, protobuf::deserialize_message(view).ok(), "read failed");
  const double read_s = seconds_since(t3);

  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["size_MB"] = mb;
  state.counters["write_ms"] = write_s * 1e3;
  state.counters["write_MB_per_s"] = mb / write_s;
  state.counters["wire_decode_MB_per_s"] = mb / decode_s;
  state.counters["peer_parse_MB_per_s"] = mb / peer_s;
  state.counters["full_read_ms"] = read_s * 1e3;
  // Seconds become microseconds before the division: 0.5 s over 100000 items gives 5 us per item.
  state.counters["full_read_us_per_item"] = read_s * 1e6 / items;
  // Linux reports ru_maxrss in KiB, hence the 1024. It is the high-water mark of the whole
  // process, so it also covers building the model and whatever ran earlier.
  state.counters["peak_rss_MiB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_Declarations(benchmark::State& state) {
  constexpr int kItems = 100000;
  Problem p = declarations(state, kItems);
  for (auto _ : state) measure(state, p, kItems);
}
// One iteration is enough because measure takes its own times and assigns the counters, so a
// further pass would replace the figures of the one before.
BENCHMARK(BM_Declarations)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LongSum(benchmark::State& state) {
  constexpr int kTerms = 200000;
  Problem p = long_sum(state, kTerms);
  for (auto _ : state) measure(state, p, kTerms);
}
BENCHMARK(BM_LongSum)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
