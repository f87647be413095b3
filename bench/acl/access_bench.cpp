// The access check as the bridge makes it on every call: lock, decide, read
// the flag, unlock, answer. "allocs" is heap allocations per call.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "context/access/access_tables.hpp"
#include "shell/acl/access_check.hpp"
#include "shell/core/alloc.hpp"

namespace {

// Built on first use and then shared by every benchmark, so constructing the authority never falls
// inside a timed loop.
shell::AccessGate const& gate() {
  static shell::AccessGate const built(orv::build_command_authority());
  return built;
}

// Runs the check once untimed and skips the benchmark if the outcome is not the expected one, so a
// refusal is never timed as a grant or the reverse. The allocation counter is read once around the
// whole loop, and kAvgIterations divides the difference by the iteration count.
void run_check(benchmark::State& state, std::string_view key, shell::PageOrigin const& origin, bool expect_granted) {
  auto const& g = gate();
  if (g.check(key, origin, "main", "main").has_value() != expect_granted) {
    state.SkipWithError("unexpected outcome");
    return;
  }
  std::uint64_t const before = shell::allocation_count();
  for (auto _ : state) {
    auto outcome = g.check(key, origin, "main", "main");
    benchmark::DoNotOptimize(outcome);
  }
  std::uint64_t const after = shell::allocation_count();
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(after - before), benchmark::Counter::kAvgIterations);
}

void granted_key(benchmark::State& state) {
  // "title" is in the window group's default set, so a local page in "main" is granted.
  run_check(state, "plugin:window|title", shell::PageOrigin::local(), true);
}

void refused_key(benchmark::State& state) {
  // "close" is a window command but not in its default set, so no grant exists for it.
  run_check(state, "plugin:window|close", shell::PageOrigin::local(), false);
}

void remote_page(benchmark::State& state) {
  // Parsed once and kept, so the address parse is never timed.
  static shell::PageOrigin const origin = shell::PageOrigin::remote(*shell::Url::parse("https://elsewhere.example/admin"));
  // The same key as granted_key from a non-local origin; the grants admit only the local call
  // origin.
  run_check(state, "plugin:window|title", origin, false);
}

void fetch_key(benchmark::State& state) {
  run_check(state, shell::channel_fetch_key, shell::PageOrigin::local(), true);
}

}  // namespace

BENCHMARK(granted_key);
BENCHMARK(refused_key);
BENCHMARK(remote_page);
BENCHMARK(fetch_key);

BENCHMARK_MAIN();
