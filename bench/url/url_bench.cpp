// The shell's address parser against GLib's g_uri_parse on the same
// inputs, in the same run: the frontend address, a typical frame address
// with a query and a fragment, and a relative reference resolved against
// the frontend address.

#include <benchmark/benchmark.h>
#include <glib.h>

#include <string>

#include "shell/core/alloc.hpp"
#include "shell/core/url.hpp"

namespace {

constexpr char frontend[] = "https://orv.marrowby.example/admin";
constexpr char frame[] = "https://orv.marrowby.example/admin/orders/42?tab=items&sort=-date#line-7";
constexpr char reference[] = "../reports/2026/q3.html?view=full#summary";
constexpr char base_text[] = "https://orv.marrowby.example/admin/orders/42";

// The flags the shell gave GLib when it parsed addresses with it.
constexpr auto glib_flags = static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS);

void count_allocations(benchmark::State& state, std::uint64_t allocations) {
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_Orv_Parse(benchmark::State& state, char const* text) {
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    auto before = shell::allocation_count();
    auto url = shell::Url::parse(text);
    allocations += shell::allocation_count() - before;
    benchmark::DoNotOptimize(url);
  }
  count_allocations(state, allocations);
}

void BM_GLib_Parse(benchmark::State& state, char const* text) {
  for (auto _ : state) {
    GUri* uri = g_uri_parse(text, glib_flags, nullptr);
    benchmark::DoNotOptimize(uri);
    g_uri_unref(uri);
  }
}

void BM_Orv_Resolve(benchmark::State& state) {
  auto base = *shell::Url::parse(base_text);
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    auto before = shell::allocation_count();
    auto url = base.resolve(reference);
    allocations += shell::allocation_count() - before;
    benchmark::DoNotOptimize(url);
  }
  count_allocations(state, allocations);
}

void BM_GLib_Resolve(benchmark::State& state) {
  GUri* base = g_uri_parse(base_text, glib_flags, nullptr);
  for (auto _ : state) {
    GUri* uri = g_uri_parse_relative(base, reference, glib_flags, nullptr);
    benchmark::DoNotOptimize(uri);
    g_uri_unref(uri);
  }
  g_uri_unref(base);
}

BENCHMARK_CAPTURE(BM_Orv_Parse, frontend, frontend);
BENCHMARK_CAPTURE(BM_GLib_Parse, frontend, frontend);
BENCHMARK_CAPTURE(BM_Orv_Parse, frame, frame);
BENCHMARK_CAPTURE(BM_GLib_Parse, frame, frame);
BENCHMARK(BM_Orv_Resolve);
BENCHMARK(BM_GLib_Resolve);

}  // namespace

BENCHMARK_MAIN();
