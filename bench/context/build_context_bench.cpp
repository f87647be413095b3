// Time and allocations of one build of the application context.

#include <benchmark/benchmark.h>

#include "context/access/access_tables.hpp"
#include "context/build_context.hpp"
#include "shell/core/alloc.hpp"

namespace {

void BM_BuildContext(benchmark::State& state) {
  shell::EmbeddedFileSet const assets;
  (void)orv::build_context(assets);  // the thread's hash-key pair is drawn once, outside the count
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    auto before = shell::allocation_count();
    auto context = orv::build_context(assets);
    allocations += shell::allocation_count() - before;
    benchmark::DoNotOptimize(context);
  }
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BuildContext);

// The access-control tables alone (steps the context delegates), so the
// context's own share is the difference.
void BM_CommandAuthorityOnly(benchmark::State& state) {
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    auto before = shell::allocation_count();
    auto authority = orv::build_command_authority();
    allocations += shell::allocation_count() - before;
    benchmark::DoNotOptimize(authority);
  }
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CommandAuthorityOnly);

}  // namespace

BENCHMARK_MAIN();
