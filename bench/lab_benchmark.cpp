// Benchmarks of the lab's own shortcuts, each beside what it replaces; the
// results are checked after the timed loops.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "lab/ladders/internal/sort_floats.h"
#include "lab/runs/runs.h"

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

}  // namespace

BENCHMARK_MAIN();
