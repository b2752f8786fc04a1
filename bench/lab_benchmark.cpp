// Benchmarks of the lab's own shortcuts, each beside what it replaces; the
// results are checked after the timed loops.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "lab/ladders/internal/sort_floats.h"
#include "lab/runs/runs.h"
#include "lab/statistics/internal/draw_counts.h"

namespace {

using namespace ga_ik;

// The grid's 648,025 errors sorted, as the ladders and random search's law
// need them: by the standard sort and by their bits.
template <bool kByBits>
void sort_grid_errors(benchmark::State& state) {
  const std::vector<float>& errors = lab::grid_errors(kGaIkArm);
  std::vector<float> sorted;
  for (auto _ : state) {
    sorted = errors;
    if (kByBits)
      lab::internal::sort_floats(sorted);
    else
      std::sort(sorted.begin(), sorted.end());
    benchmark::DoNotOptimize(sorted.data());
  }
  std::vector<float> expected = errors;
  std::sort(expected.begin(), expected.end());
  if (std::memcmp(sorted.data(), expected.data(), sorted.size() * sizeof(float)) != 0)
    state.SkipWithError("bug: the errors sorted otherwise");
  state.SetItemsProcessed(state.iterations() * static_cast<long>(errors.size()));
}
void BM_sort_grid_errors_by_bits(benchmark::State& state) { sort_grid_errors<true>(state); }
void BM_sort_grid_errors_standard(benchmark::State& state) { sort_grid_errors<false>(state); }
BENCHMARK(BM_sort_grid_errors_by_bits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sort_grid_errors_standard)->Unit(benchmark::kMillisecond);

// One resample's counts of how often it draws each of 10^7 runs, counted
// at the runs' places in order of length, as the restart cut-off's
// bootstrap and the intervals of a large study count them: a block of
// places read before it is counted, or each draw's place and count in turn.
template <bool kByBlocks>
void count_draws_at_places(benchmark::State& state) {
  constexpr std::uint32_t kRuns = 10000000;
  std::vector<std::uint32_t> place(kRuns), times(kRuns);
  std::iota(place.begin(), place.end(), 0u);
  std::shuffle(place.begin(), place.end(), std::mt19937_64(1));
  std::mt19937_64 engine(2);
  auto draw = [&] { return static_cast<std::size_t>((engine() >> 32) * kRuns >> 32); };
  for (auto _ : state) {
    if (kByBlocks) {
      lab::internal::count_at_places(draw, place, times);
    } else {
      std::fill(times.begin(), times.end(), 0u);
      for (std::uint32_t i = 0; i < kRuns; ++i) ++times[place[draw()]];
    }
    benchmark::DoNotOptimize(times.data());
  }
  // The same draws counted the plain way give the same counts.
  engine.seed(2);
  std::vector<std::uint32_t> expected(kRuns);
  for (std::int64_t round = 0; round < state.iterations(); ++round) {
    std::fill(expected.begin(), expected.end(), 0u);
    for (std::uint32_t i = 0; i < kRuns; ++i) ++expected[place[draw()]];
  }
  if (expected != times) state.SkipWithError("bug: the draws counted otherwise");
  state.SetItemsProcessed(state.iterations() * std::int64_t{kRuns});
}
void BM_count_draws_at_places_by_blocks(benchmark::State& state) {
  count_draws_at_places<true>(state);
}
void BM_count_draws_at_places_one_by_one(benchmark::State& state) {
  count_draws_at_places<false>(state);
}
BENCHMARK(BM_count_draws_at_places_by_blocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_count_draws_at_places_one_by_one)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
