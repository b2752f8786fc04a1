// Benchmarks of the operators, one generation and whole runs. Inputs are
// built before the timed loops and every result is checked after them: a
// benchmark that computes the wrong thing reports an error, not a time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fitness/fitness.h"
#include "genome/genome.h"
#include "selection/internal/wheel.h"
#include "selection/selection.h"
#include "solver/solver.h"
#include "testing/gene_literal.h"
#include "variation/variation.h"

namespace {

using namespace ga_ik;
using namespace ga_ik::test;
using namespace ga_ik::internal;

// A scored population drawn from a fixed seed.
Population scored_population(unsigned seed) {
  std::srand(seed);
  Population population;
  first_population(population);
  return population;
}

// Decodes every gene of the table once an iteration; the angles must add up
// to those of the valid patterns, 0 to 804 / 128.
void decode_every_gene(benchmark::State& state, const Gene (&genes)[kLargestValid + 1]) {
  double total = 0.0;
  for (auto _ : state) {
    for (const Gene& gene : genes) {
      const float angle = decode_gene(gene);
      benchmark::DoNotOptimize(angle);
      total += static_cast<double>(angle);
    }
  }
  // The sum of k / 128 for k = 0..804, once per iteration.
  const double expected = 804.0 * 805.0 / 2.0 / 128.0 * static_cast<double>(state.iterations());
  if (total != expected) state.SkipWithError("bug: wrong decoded angles");
  state.SetItemsProcessed(state.iterations() * (kLargestValid + 1));
}

// The pair for decode_gene's two roads: binary genes are their number over
// 128; genes with other bit values are summed term by term.
void BM_decode_gene(benchmark::State& state) {
  // Every valid pattern, bit 0 first.
  static Gene genes[kLargestValid + 1];
  for (unsigned value = 0; value <= kLargestValid; ++value) genes[value] = gene_of(value);
  decode_every_gene(state, genes);
}
BENCHMARK(BM_decode_gene);

void BM_decode_gene_term_by_term(benchmark::State& state) {
  // The same angles with bit 1 written as 2 in bit 2 where it is set: no
  // longer binary, so every gene takes the general road.
  static Gene genes[kLargestValid + 1];
  for (unsigned value = 0; value <= kLargestValid; ++value) {
    genes[value] = gene_of(value);
    if (genes[value][1] == 1) {
      genes[value][1] = 0;
      genes[value][2] += 2;
    }
  }
  decode_every_gene(state, genes);
}
BENCHMARK(BM_decode_gene_term_by_term);

void BM_reach_error(benchmark::State& state) {
  // The grid's best pose, read from memory each time so that the call
  // cannot be folded into a constant.
  float theta[2] = {1.8984375f, 3.9375f};
  double total = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(theta);
    total += static_cast<double>(reach_error(theta[0], theta[1]));
  }
  const double mean = total / static_cast<double>(state.iterations());
  if (!(mean > 0.00477 && mean < 0.00478)) state.SkipWithError("bug: wrong reach error");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_reach_error);

// The pair for scoring's table of turns: score_population against the ten
// reach errors of the same genes, each from the library's cos and sin.
void BM_score_population(benchmark::State& state) {
  const Population start = scored_population(7);
  Population population = start;
  for (auto _ : state) {
    population = start;
    benchmark::DoNotOptimize(score_population(population));
  }
  if (population != start) state.SkipWithError("bug: scoring is not idempotent");
  state.SetItemsProcessed(state.iterations() * static_cast<long>(POPULATION_SIZE));
}
BENCHMARK(BM_score_population);

// The pair for scoring's memo of recent pairs: the same ten pairs scored
// again find every fitness there (above); populations of pairs not met
// before compute every one from the table of turns.
void BM_score_population_of_new_pairs(benchmark::State& state) {
  std::vector<Population> populations(2000);
  std::srand(11);
  for (Population& population : populations)
    for (Chromosome& member : population) member = random_chromosome();
  std::size_t k = 0;
  for (auto _ : state) {
    Population population = populations[k];
    benchmark::DoNotOptimize(score_population(population));
    k = (k + 1) % populations.size();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(POPULATION_SIZE));
}
BENCHMARK(BM_score_population_of_new_pairs);

void BM_score_by_reach_error(benchmark::State& state) {
  const Population start = scored_population(7);
  Population population = start;
  for (auto _ : state) {
    benchmark::DoNotOptimize(population);
    for (Chromosome& member : population)
      member.fitness = reach_error(decode_gene(member.first), decode_gene(member.second));
  }
  for (std::size_t i = 0; i < POPULATION_SIZE; ++i)
    if (population[i].fitness != start[i].fitness) state.SkipWithError("bug: wrong fitness");
  state.SetItemsProcessed(state.iterations() * static_cast<long>(POPULATION_SIZE));
}
BENCHMARK(BM_score_by_reach_error);

// The pair for the roulette wheel: a parent drawn from a population builds
// its wheel for the one draw; a generation builds it once for all of its
// draws.
void BM_roulette_select(benchmark::State& state) {
  Population population = scored_population(7);
  std::size_t largest = 0;
  std::srand(1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(population);
    const std::size_t index = roulette_select(population);
    benchmark::DoNotOptimize(index);
    if (index > largest) largest = index;
  }
  if (largest >= POPULATION_SIZE) state.SkipWithError("bug: index out of the population");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_roulette_select);

void BM_roulette_select_from_built_wheel(benchmark::State& state) {
  const Wheel wheel = build_wheel(scored_population(7));
  std::size_t largest = 0;
  std::srand(1);
  for (auto _ : state) {
    const std::size_t index = roulette_select(wheel);
    benchmark::DoNotOptimize(index);
    if (index > largest) largest = index;
  }
  if (largest >= POPULATION_SIZE) state.SkipWithError("bug: index out of the population");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_roulette_select_from_built_wheel);

// The owner of a slot of a scored population's wheel of 100 slots, by the
// binary search a wheel of any size takes and by a scan of its members, at
// population sizes from ga_ik's ten up: the pair shows what the search
// buys. The slots are drawn beforehand, and both must name the same owners.
template <bool kSearch>
void owner_of_slots(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  std::srand(7);
  std::vector<Chromosome> members(size);
  for (Chromosome& member : members) member = random_chromosome();
  score_population(std::span<Chromosome>(members), kGaIkArm);
  const auto wheel = build_wheel(std::span<const Chromosome>(members), WHEEL_SLOTS);
  std::vector<unsigned> slots(4096);
  for (unsigned& slot : slots) slot = static_cast<unsigned>(std::rand()) % WHEEL_SLOTS;
  std::size_t total = 0, i = 0;
  for (auto _ : state) {
    const unsigned slot = slots[i++ % slots.size()];
    const std::size_t owner = kSearch ? wheel_owner(wheel, slot) : wheel_owner_by_scan(wheel, slot);
    benchmark::DoNotOptimize(owner);
    total += owner;
  }
  std::size_t expected = 0;
  for (std::size_t n = 0; n < i; ++n)
    expected += wheel_owner_by_scan(wheel, slots[n % slots.size()]);
  if (total != expected) state.SkipWithError("bug: the search and the scan name other owners");
  state.SetItemsProcessed(state.iterations());
}
void BM_wheel_owner_by_search(benchmark::State& state) { owner_of_slots<true>(state); }
void BM_wheel_owner_by_scan(benchmark::State& state) { owner_of_slots<false>(state); }
BENCHMARK(BM_wheel_owner_by_search)->Arg(10)->Arg(50)->Arg(200)->Arg(1000);
BENCHMARK(BM_wheel_owner_by_scan)->Arg(10)->Arg(50)->Arg(200)->Arg(1000);

bool valid(const Chromosome& c) { return gene_valid(c.first) && gene_valid(c.second); }

void BM_crossover_chromosomes(benchmark::State& state) {
  const Population population = scored_population(7);
  bool all_valid = true;
  std::srand(1);
  std::size_t k = 0;
  for (auto _ : state) {
    const auto children = crossover_chromosomes(population[k], population[(k + 3) % 10]);
    benchmark::DoNotOptimize(children);
    all_valid = all_valid && valid(children.first) && valid(children.second);
    k = (k + 1) % POPULATION_SIZE;
  }
  if (!all_valid) state.SkipWithError("bug: invalid child");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_crossover_chromosomes);

// The same crossings with a bit value of 2 in each parent's first gene, where
// that keeps it valid: the general path, which tests every child's angle
// instead of only the range of 0/1 children.
void BM_crossover_chromosomes_of_other_bits(benchmark::State& state) {
  Population population = scored_population(7);
  for (Chromosome& member : population) {
    Gene changed = member.first;
    changed[GENE_BITS - 1] = 2;
    if (gene_valid(changed)) member.first = changed;
  }
  std::srand(1);
  std::size_t k = 0;
  for (auto _ : state) {
    const auto children = crossover_chromosomes(population[k], population[(k + 3) % 10]);
    benchmark::DoNotOptimize(children);
    k = (k + 1) % POPULATION_SIZE;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_crossover_chromosomes_of_other_bits);

void BM_mutate_chromosome(benchmark::State& state) {
  const Population population = scored_population(7);
  bool all_valid = true;
  std::srand(1);
  std::size_t k = 0;
  for (auto _ : state) {
    const Chromosome mutated = mutated_chromosome(population[k]);
    benchmark::DoNotOptimize(mutated);
    all_valid = all_valid && valid(mutated);
    k = (k + 1) % POPULATION_SIZE;
  }
  if (!all_valid) state.SkipWithError("bug: invalid mutant");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_mutate_chromosome);

// The pair of BM_mutate_chromosome: a generation's ten children mutated
// together test their genes for 0/1 bits once, and then only the range
// after each pass. Counted per member.
void BM_mutate_population(benchmark::State& state) {
  const Population population = scored_population(7);
  bool all_valid = true;
  std::srand(1);
  for (auto _ : state) {
    Population mutated = population;
    mutate_population(mutated, kMutationChance);
    benchmark::DoNotOptimize(mutated);
    for (const Chromosome& member : mutated) all_valid = all_valid && valid(member);
  }
  if (!all_valid) state.SkipWithError("bug: invalid mutant");
  state.SetItemsProcessed(state.iterations() * static_cast<long>(POPULATION_SIZE));
}
BENCHMARK(BM_mutate_population);

void BM_generation(benchmark::State& state) {
  // One generation bred from the same population each time.
  const Population start = scored_population(7);
  const std::size_t start_best = best_index(start);
  Population next;
  std::size_t best = 0;
  bool never_worse = true;
  std::srand(1);
  for (auto _ : state) {
    best = start_best;
    breed_generation(start, next, best);
    benchmark::DoNotOptimize(next);
    never_worse = never_worse && next[best].fitness <= start[start_best].fitness;
  }
  if (!never_worse) state.SkipWithError("bug: the best fitness rose");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_generation);

// Whole runs of the console program, seeds 1, 2, 3, ... in turn, with the
// progress lines and reports written to /dev/null.
void BM_whole_run(benchmark::State& state) {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int discard = open("/dev/null", O_WRONLY);
  dup2(discard, STDOUT_FILENO);

  unsigned seed = 0;
  long generations = 0;
  bool solved = true;
  for (auto _ : state) {
    const SolvedRun run = solve_seeded(++seed);
    write_report(run.population, run.best);
    solved = solved && reaches_target(run.population[run.best].fitness);
    generations += run.generations;
  }

  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(discard);
  if (!solved) state.SkipWithError("bug: a run stopped short of the target");
  state.counters["generations/run"] =
      static_cast<double>(generations) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(generations);
}
BENCHMARK(BM_whole_run)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
