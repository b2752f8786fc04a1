#include "breeding/breeding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using namespace ga_ik;

TEST(ReachesTarget, StopsAtOrBelowTheDistance) {
  struct Row {
    float fitness;
    double stop;
    bool stops;
  };
  // clang-format off
  const Row rows[] = {
      // fitness                      stop     stops
      {0.05f,                         0.05,    false},  // 0.0500000007..., above the double 0.05
      {std::nextafter(0.05f, 0.0f),   0.05,    true},   // 0.0499999970...
      {std::nextafter(0.05f, 1.0f),   0.05,    false},
      {0.0048f,                       0.05,    true},
      {0.0f,                          0.05,    true},
      {7.6f,                          0.05,    false},
      // A fitness exactly at the stop distance stops the run.
      {0.25f,                         0.25,    true},
      {0.0047776503f, static_cast<double>(0.0047776503f), true},
      {0.25f,         std::nextafter(0.25, 0.0), false},
  };
  // clang-format on
  for (const Row& row : rows)
    EXPECT_EQ(reaches_target(row.fitness, row.stop), row.stops) << row.fitness << " " << row.stop;
  EXPECT_EQ(reaches_target(0.05f), false);
  EXPECT_EQ(reaches_target(std::nextafter(0.05f, 0.0f)), true);
}

TEST(FirstPopulation, TenRandomChromosomesScored) {
  std::srand(99);
  Population drawn;
  const std::size_t best = first_population(drawn);
  const int after = std::rand();

  std::srand(99);
  Population expected;
  for (Chromosome& member : expected) member = random_chromosome();
  EXPECT_EQ(best, score_population(expected));
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(after, std::rand());
}

// One generation as the algorithm states it, step by step, with the operators
// whose own draws are pinned by their tests.
struct Cycle {
  Population next;
  std::size_t best;
  int retries;  // tries whose two roulette draws named the same member
};
Cycle replay_cycle(const Population& current, std::size_t best) {
  Cycle cycle{{}, 0, 0};
  for (std::size_t k = 0; k < 5; ++k) {
    std::size_t a = roulette_select(current);
    std::size_t b = roulette_select(current);
    for (; a == b; ++cycle.retries) {
      a = roulette_select(current);
      b = roulette_select(current);
    }
    const auto children = crossover_chromosomes(current[a], current[b]);
    cycle.next[k] = children.first;
    cycle.next[k + 5] = children.second;
  }
  for (std::size_t i = 0; i < POPULATION_SIZE; ++i)
    cycle.next[i] = mutated_chromosome(cycle.next[i]);
  std::size_t slot = 0;  // the first member holding the greatest stored fitness
  for (std::size_t i = 1; i < POPULATION_SIZE; ++i)
    if (cycle.next[i].fitness > cycle.next[slot].fitness) slot = i;
  cycle.next[slot] = current[best];
  cycle.best = score_population(cycle.next);
  return cycle;
}

TEST(BreedGeneration, DrawsInTheOrderOfTheCycle) {
  int retried = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::srand(seed);
    Population start;
    const std::size_t start_best = first_population(start);
    const unsigned breeding_seed = static_cast<unsigned>(std::rand());

    Population next;
    std::size_t best = start_best;
    std::srand(breeding_seed);
    breed_generation(start, next, best);
    const int after = std::rand();

    std::srand(breeding_seed);
    const Cycle expected = replay_cycle(start, start_best);
    EXPECT_EQ(next, expected.next) << "seed " << seed;
    EXPECT_EQ(best, expected.best) << "seed " << seed;
    EXPECT_EQ(after, std::rand()) << "seed " << seed;
    if (expected.retries > 0) ++retried;
  }
  // About one try in ten draws the same member twice.
  EXPECT_GT(retried, 100);
}

TEST(BreedGeneration, InvariantsOverSeededRuns) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::srand(seed);
    Population current;
    Population next;
    std::size_t best = first_population(current);
    float previous = current[best].fitness;
    int generations = 0;
    while (!reaches_target(current[best].fitness)) {
      breed_generation(current, next, best);
      current = next;
      ++generations;
      ASSERT_LE(current[best].fitness, previous)
          << "seed " << seed << ", generation " << generations;
      previous = current[best].fitness;
      ASSERT_EQ(best, best_index(current)) << "seed " << seed;
      double total = 0.0;
      for (const Chromosome& member : current) {
        ASSERT_FALSE(angle_out_of_range(decode_gene(member.first))) << "seed " << seed;
        ASSERT_FALSE(angle_out_of_range(decode_gene(member.second))) << "seed " << seed;
        total += static_cast<double>(member.probability);
      }
      ASSERT_NEAR(total, 1.0, 1e-6) << "seed " << seed << ", generation " << generations;
    }
    EXPECT_LE(static_cast<double>(current[best].fitness), 0.05) << "seed " << seed;
  }
}

}  // namespace
