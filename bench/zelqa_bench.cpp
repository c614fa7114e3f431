// Encoding throughput of the zelqa.v1 encoder, next to memcpy of the same
// byte count in the same run, on two instances:
// - 10,000,000 linear terms (100 constraints of 100,000 terms over 100,000
//   variables);
// - the shape a knapsack of 1,000,000 items compiles to: 1,000,000 binary
//   variables, each with a name, one instance subscript and the
//   "subscripts" parameter, a 1,000,000-term objective and one
//   1,000,000-term constraint. Its encoding cases also report how many times
//   longer than a memcpy of its bytes the encoding takes ("x_memcpy"): from
//   the message, and from the records straight to bytes as the hand-over to
//   Python encodes them: once from one record per variable, once from the
//   variables as one block, the form a compiled knapsack hands over.
//   Beside it, "x_fresh_memcpy" is the same time over the best memcpy of as
//   many bytes into a fresh buffer, whose pages fault in on first touch as
//   the encoder's output does: how much of "x_memcpy" the pages take.
// The MB/s counter is in decimal megabytes per second.
#include <benchmark/benchmark.h>
#include <google/protobuf/arena.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "support/prefault.h"
#include "zelqa/instance.h"
#include "zelqa/record_encoding.h"

namespace {

constexpr std::uint64_t kVariables = 100'000;
constexpr std::uint64_t kConstraints = 100;

zelqa::Instance make_instance() {
  using namespace zelqa;
  VariableMap vars;
  for (std::uint64_t i = 0; i < kVariables; ++i) {
    vars.emplace(
        VariableID(i),
        DecisionVariable::create(VariableID(i), Kind::Continuous, Bound{-1, 1}, std::nullopt, ATol(1e-6)).value());
  }
  ConstraintMap cons;
  for (std::uint64_t c = 0; c < kConstraints; ++c) {
    LinearTerms terms;
    terms.reserve(kVariables + 1);
    for (std::uint64_t i = 0; i < kVariables; ++i) {
      terms.emplace(LinearTermKey::variable(VariableID(i)), 1.0 + static_cast<double>((i * 31 + c) % 97) / 8.0);
    }
    terms.emplace(LinearTermKey::constant(), -static_cast<double>(c + 1));
    Constraint con;
    con.id = ConstraintID(c);
    con.function = Function::linear(std::move(terms));
    con.equality = Equality::LessThanOrEqualToZero;
    cons.emplace(con.id, std::move(con));
  }
  return Instance::builder()
      .sense(Sense::Minimize)
      .objective(Function::variable(VariableID(0)))
      .decision_variables(std::move(vars))
      .constraints(std::move(cons))
      .build()
      .value();
}

const zelqa::v1::Instance& message() {
  static const auto* m = new zelqa::v1::Instance(make_instance().to_message());
  return *m;
}

constexpr std::uint64_t kItems = 1'000'000;

// Item i's value and weight: positive, varied, reproducible.
double item_value(std::uint64_t i) { return 1.0 + static_cast<double>((i * 37) % 101) / 4.0; }
double item_weight(std::uint64_t i) { return 0.5 + static_cast<double>((i * 53) % 89) / 8.0; }

// `as_block`: the variables as one block, as a compiled array of binaries
// hands them over, instead of one record each; the bytes are the same.
zelqa::Instance make_knapsack_instance(bool as_block = false) {
  using namespace zelqa;
  VariableMap vars;
  if (as_block) {
    auto first = DecisionVariable::create(VariableID(0), Kind::Binary, Bound{0, 1}, std::nullopt, ATol(1e-6)).value();
    first.name.emplace(1, 'x');
    vars.append_block(VariableBlock(std::move(first), {kItems}, "subscripts"));
  }
  LinearTerms objective;
  LinearTerms capacity;
  objective.reserve(kItems);
  capacity.reserve(kItems + 1);
  double total_weight = 0;
  for (std::uint64_t i = 0; i < kItems; ++i) {
    if (!as_block) {
      auto var = DecisionVariable::create(VariableID(i), Kind::Binary, Bound{0, 1}, std::nullopt, ATol(1e-6)).value();
      var.name.emplace(1, 'x');  // assigning the literal trips a false -Wrestrict of g++ 12
      var.subscripts = {static_cast<std::int64_t>(i)};
      std::string json = "[";
      json += std::to_string(i);
      json += ']';
      var.parameters.emplace("subscripts", std::move(json));
      vars.emplace(VariableID(i), std::move(var));
    }
    objective.emplace(LinearTermKey::variable(VariableID(i)), item_value(i));
    capacity.emplace(LinearTermKey::variable(VariableID(i)), item_weight(i));
    total_weight += item_weight(i);
  }
  capacity.emplace(LinearTermKey::constant(), -total_weight / 2);
  Constraint con;
  con.id = ConstraintID(0);
  con.function = Function::linear(std::move(capacity));
  con.equality = Equality::LessThanOrEqualToZero;
  con.name = "capacity";
  ConstraintMap cons;
  cons.emplace(con.id, std::move(con));
  return Instance::builder()
      .sense(Sense::Maximize)
      .objective(Function::linear(std::move(objective)))
      .decision_variables(std::move(vars))
      .constraints(std::move(cons))
      .build()
      .value();
}

const zelqa::v1::Instance& knapsack_message() {
  static const auto* m = new zelqa::v1::Instance(make_knapsack_instance().to_message());
  return *m;
}

// The best of a few memcpy calls of `bytes` between two touched buffers.
double best_memcpy_seconds(std::size_t bytes) {
  auto src = std::make_unique<char[]>(bytes);
  auto dst = std::make_unique<char[]>(bytes);
  std::memset(src.get(), 0x5a, bytes);
  std::memset(dst.get(), 0, bytes);
  double best = 0;
  for (int k = 0; k < 20; ++k) {
    auto start = std::chrono::steady_clock::now();
    std::memcpy(dst.get(), src.get(), bytes);
    benchmark::DoNotOptimize(dst.get());
    benchmark::ClobberMemory();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = k == 0 ? s : std::min(best, s);
  }
  return best;
}

// The best of a few memcpy calls of `bytes` into a fresh buffer each time,
// its pages faulted in on first touch, as the encoder's output is: by the
// copy itself, or in runs ahead of it as the encoder does, whichever is
// faster.
double best_fresh_memcpy_seconds(std::size_t bytes) {
  auto src = std::make_unique<char[]>(bytes);
  std::memset(src.get(), 0x5a, bytes);
  constexpr std::size_t kRun = std::size_t{2} << 20;
  double best = 0;
  for (int k = 0; k < 10; ++k) {
    const bool in_runs = k % 2 == 1;
    auto start = std::chrono::steady_clock::now();
    char* dst = static_cast<char*>(std::malloc(bytes));
    if (dst == nullptr) throw std::bad_alloc();
    for (std::size_t at = 0; at < bytes; at += kRun) {
      const std::size_t n = std::min(kRun, bytes - at);
      if (in_runs) corvane::prefault_for_writing(dst + at, n);
      std::memcpy(dst + at, src.get() + at, n);
    }
    benchmark::DoNotOptimize(dst);
    benchmark::ClobberMemory();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::free(dst);
    best = k == 0 ? s : std::min(best, s);
  }
  return best;
}

// The two ratios of an encoding time of `bytes`.
void set_memcpy_ratios(benchmark::State& state, double seconds, std::size_t bytes) {
  state.counters["x_memcpy"] = seconds / best_memcpy_seconds(bytes);
  state.counters["x_fresh_memcpy"] = seconds / best_fresh_memcpy_seconds(bytes);
}

void set_rates(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(bytes);
}

// Message to bytes: length computation and writing, one exact allocation.
void encode_loop(benchmark::State& state, const zelqa::v1::Instance& m) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = zelqa::encode_to_vec(m);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  set_rates(state, bytes);
}

// Domain records to message to bytes on an arena, as the compiler's
// hand-over to Python does. Copying the records (the conversion consumes
// them) and dropping the copy are not timed.
void convert_and_encode_loop(benchmark::State& state, const zelqa::Instance& source) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    zelqa::Instance copy = source;
    state.ResumeTiming();
    {
      google::protobuf::ArenaOptions options;
      options.max_block_size = 1 << 20;
      google::protobuf::Arena arena(options);
      auto* m = google::protobuf::Arena::CreateMessage<zelqa::v1::Instance>(&arena);
      std::move(copy).to_message(m);
      std::string out = zelqa::encode_to_vec(*m);
      bytes = out.size();
      benchmark::DoNotOptimize(out.data());
    }
    state.PauseTiming();
    { zelqa::Instance dropped = std::move(copy); }
    state.ResumeTiming();
  }
  set_rates(state, bytes);
}

// memcpy of `bytes` between two touched buffers.
void memcpy_loop(benchmark::State& state, std::size_t bytes) {
  auto src = std::make_unique<char[]>(bytes);
  auto dst = std::make_unique<char[]>(bytes);
  std::memset(src.get(), 0x5a, bytes);
  std::memset(dst.get(), 0, bytes);
  for (auto _ : state) {
    std::memcpy(dst.get(), src.get(), bytes);
    benchmark::DoNotOptimize(dst.get());
    benchmark::ClobberMemory();
  }
  set_rates(state, bytes);
}

void BM_EncodeInstance(benchmark::State& state) { encode_loop(state, message()); }

void BM_ConvertAndEncodeInstance(benchmark::State& state) {
  static const auto* source = new zelqa::Instance(make_instance());
  convert_and_encode_loop(state, *source);
}

// The checks of the instance build on the same parts (copying them into
// the builder is not timed).
void BM_BuildInstance(benchmark::State& state) {
  static const auto* source = new zelqa::Instance(make_instance());
  for (auto _ : state) {
    state.PauseTiming();
    zelqa::InstanceBuilder builder;
    builder.sense(source->sense)
        .objective(source->objective)
        .decision_variables(source->decision_variables)
        .constraints(source->constraints);
    state.ResumeTiming();
    auto built = std::move(builder).build();
    benchmark::DoNotOptimize(built.ok());
    state.PauseTiming();
    { auto dropped = std::move(built); }
    state.ResumeTiming();
  }
}

void BM_MemcpySameBytes(benchmark::State& state) { memcpy_loop(state, message().ByteSizeLong()); }

// The knapsack-shaped message to bytes. "x_memcpy" is the best encoding
// time over the best memcpy of as many bytes, both measured after the loop.
void BM_EncodeKnapsackInstance(benchmark::State& state) {
  const auto& m = knapsack_message();
  encode_loop(state, m);
  const std::size_t bytes = m.ByteSizeLong();
  if (state.iterations() > 0 && bytes > 0) {
    // The loop's own time is not readable from inside the case, so the
    // encoding is timed again here (best of three) against the memcpy.
    double encode = 0;
    for (int k = 0; k < 3; ++k) {
      auto start = std::chrono::steady_clock::now();
      std::string out = zelqa::encode_to_vec(m);
      benchmark::DoNotOptimize(out.data());
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      encode = k == 0 ? s : std::min(encode, s);
    }
    set_memcpy_ratios(state, encode, bytes);
  }
}

void BM_ConvertAndEncodeKnapsackInstance(benchmark::State& state) {
  static const auto* source = new zelqa::Instance(make_knapsack_instance());
  convert_and_encode_loop(state, *source);
}

// The hand-over's bytes object, as the C library sees it: a large bytes
// object is one malloc block that _PyBytes_Resize reallocates, grown while
// the variables are written and shrunk to the exact size at the end, and
// nothing fills it first (where a std::string would be cleared).
class MallocBuffer final : public zelqa::GrowingBuffer {
 public:
  MallocBuffer() = default;
  MallocBuffer(const MallocBuffer&) = delete;
  MallocBuffer& operator=(const MallocBuffer&) = delete;
  ~MallocBuffer() { std::free(data_); }

  char* reserve(std::size_t capacity, std::size_t) override { return resize(capacity); }
  void finish(std::size_t size) override {
    resize(size);
    size_ = size;
  }

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* resize(std::size_t capacity) {
    void* p = std::realloc(data_, capacity);
    if (p == nullptr) throw std::bad_alloc();
    return data_ = static_cast<char*>(p);
  }

  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Records straight to bytes, as the hand-over encodes them (into the
// growing buffer above). Copying the records (the encoding consumes them)
// is not timed; "x_memcpy" is the best encoding over the best memcpy of as
// many bytes.
void encode_records_loop(benchmark::State& state, const zelqa::Instance* source) {
  std::size_t bytes = 0;
  double best = 0;
  int timed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    zelqa::Instance copy = *source;
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    auto out = std::make_unique<MallocBuffer>();
    zelqa::encode_record(std::move(copy), *out);
    bytes = out->size();
    benchmark::DoNotOptimize(out->data());
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = timed++ == 0 ? s : std::min(best, s);
    out.reset();
    state.PauseTiming();
    { zelqa::Instance dropped = std::move(copy); }
    state.ResumeTiming();
  }
  set_rates(state, bytes);
  if (timed > 0 && bytes > 0) set_memcpy_ratios(state, best, bytes);
}

void BM_EncodeKnapsackRecords(benchmark::State& state) {
  static const auto* source = new zelqa::Instance(make_knapsack_instance());
  encode_records_loop(state, source);
}

// The same bytes from the variables as one block: what the hand-over of a
// compiled knapsack encodes.
void BM_EncodeKnapsackBlock(benchmark::State& state) {
  static const auto* source = new zelqa::Instance(make_knapsack_instance(true));
  encode_records_loop(state, source);
}

void BM_MemcpyKnapsackBytes(benchmark::State& state) { memcpy_loop(state, knapsack_message().ByteSizeLong()); }

BENCHMARK(BM_EncodeInstance)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ConvertAndEncodeInstance)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BuildInstance)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EncodeKnapsackInstance)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ConvertAndEncodeKnapsackInstance)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EncodeKnapsackRecords)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EncodeKnapsackBlock)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MemcpyKnapsackBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
