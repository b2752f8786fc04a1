#include "breeding/breeding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#include "selection/selection.h"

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

namespace {

// A generation of any size N on a wheel of any W slots, as the definition
// reads, from the operators pinned by their own tests: fitness from the
// genes, probabilities (1 - f / S) / (N - 1) summed in double, a table of
// W owners, parents the owners of rand() % W, children k and k + N / 2.
struct AnyCycle {
  std::vector<Chromosome> next;
  std::size_t best;
  bool stuck;
};

void score_by_definition(std::vector<Chromosome>& members, const Arm& arm) {
  double sum = 0.0;
  for (Chromosome& member : members) {
    member.fitness = chromosome_fitness(member, arm);
    sum += static_cast<double>(member.fitness);
  }
  const auto spread = static_cast<double>(members.size() - 1);
  for (Chromosome& member : members)
    member.probability =
        static_cast<float>((1.0 - static_cast<double>(member.fitness) / sum) / spread);
}

std::vector<std::size_t> owners_table(const std::vector<Chromosome>& members, unsigned slots) {
  std::vector<std::size_t> table(slots, 0);
  std::size_t fill = 0;
  for (std::size_t j = 0; j < members.size(); ++j) {
    const auto n = static_cast<std::size_t>(slots * static_cast<double>(members[j].probability));
    for (std::size_t i = 0; i < n && fill < slots; ++i) table[fill++] = j;
  }
  return table;
}

AnyCycle replay_any(const std::vector<Chromosome>& current, std::size_t best, unsigned slots) {
  const std::size_t n = current.size(), half = n / 2;
  const std::vector<std::size_t> table = owners_table(current, slots);
  if (std::all_of(table.begin(), table.end(), [&](std::size_t o) { return o == table[0]; }))
    return {{}, 0, true};
  AnyCycle cycle{std::vector<Chromosome>(n), 0, false};
  for (std::size_t k = 0; k < half; ++k) {
    std::size_t a = 0, b = 0;
    do {
      a = table[static_cast<unsigned>(std::rand()) % slots];
      b = table[static_cast<unsigned>(std::rand()) % slots];
    } while (a == b);
    const auto children = crossover_chromosomes(current[a], current[b]);
    cycle.next[k] = children.first;
    cycle.next[k + half] = children.second;
  }
  for (Chromosome& member : cycle.next) member = mutated_chromosome(member);
  std::size_t slot = 0;
  for (std::size_t i = 1; i < n; ++i)
    if (cycle.next[i].fitness > cycle.next[slot].fitness) slot = i;
  cycle.next[slot] = current[best];
  score_by_definition(cycle.next, kGaIkArm);
  for (std::size_t i = 1; i < n; ++i)
    if (cycle.next[i].fitness < cycle.next[cycle.best].fitness) cycle.best = i;
  return cycle;
}

TEST(BreedGeneration, AnySizeAndWheelBreedAsDefined) {
  struct Case {
    std::size_t size;
    unsigned slots;
  };
  // ga_ik's own through the path of any size, a pair, few slots, many.
  const Case cases[] = {{10, 100}, {2, 100}, {4, 7}, {6, 1000}, {20, 100}, {50, 3}};
  for (const Case& c : cases) {
    int stuck = 0, bred = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
      std::srand(seed);
      std::vector<Chromosome> current(c.size), next(c.size);
      std::size_t best = first_population(std::span<Chromosome>(current), kGaIkArm);
      std::srand(seed);
      std::vector<Chromosome> expected(c.size);
      for (Chromosome& member : expected) member = random_chromosome();
      score_by_definition(expected, kGaIkArm);
      ASSERT_EQ(current, expected) << c.size << " seed " << seed;
      for (int generation = 0; generation < 20; ++generation) {
        const unsigned breeding_seed = static_cast<unsigned>(std::rand());
        std::srand(breeding_seed);
        const AnyCycle cycle = replay_any(current, best, c.slots);
        const int after = std::rand();
        std::srand(breeding_seed);
        const Breeding breeding{kGaIkArm, CROSSOVER_TAIL_DRAW, kMutationChance, true, c.slots};
        const std::size_t elite = breed_generation(std::span<const Chromosome>(current),
                                                   std::span<Chromosome>(next), best, breeding);
        if (cycle.stuck) {
          ASSERT_EQ(elite, kStuck) << c.size << " seed " << seed;
          ++stuck;
          break;
        }
        ASSERT_NE(elite, kStuck);
        ASSERT_EQ(next, cycle.next) << c.size << "/" << c.slots << " seed " << seed;
        ASSERT_EQ(best, cycle.best);
        ASSERT_EQ(std::rand(), after) << c.size << " seed " << seed;
        std::swap(current, next);
        ++bred;
      }
    }
    // Three slots for fifty members: none owns one of its own, and the
    // first generation of every seed is stuck.
    if (c.slots == 3) {
      EXPECT_EQ(stuck, 150);
    } else {
      EXPECT_GT(bred, 1000) << c.size;
    }
  }
}

TEST(BreedGeneration, AWheelOfOneOwnerIsStuckAfterItsFirstTries) {
  // Member 0 holds 99.9% of the wheel's probability and all 100 slots;
  // member 1 owns none.
  std::vector<Chromosome> pair(2), next(2);
  pair[0].fitness = 0.001f;
  pair[1].fitness = 1.0f;
  pair[0].probability = 0.999f;
  pair[1].probability = 0.001f;
  std::srand(5);
  std::vector<int> draws(40);
  for (int& draw : draws) draw = std::rand();
  std::srand(5);
  std::size_t best = 0;
  const Breeding breeding{kGaIkArm, CROSSOVER_TAIL_DRAW, kMutationChance, true, 100};
  EXPECT_EQ(breed_generation(std::span<const Chromosome>(pair), std::span<Chromosome>(next), best,
                             breeding),
            kStuck);
  EXPECT_EQ(std::rand(), draws[32]);  // 16 tries of two draws, then the wheel asked
  // The other way round member 0 keeps the slot truncation leaves over:
  // two owners, and the pair breeds.
  std::swap(pair[0], pair[1]);
  best = 1;
  int bred = 0;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::srand(seed);
    if (breed_generation(std::span<const Chromosome>(pair), std::span<Chromosome>(next), best,
                         breeding) != kStuck)
      ++bred;
    best = 1;
  }
  EXPECT_EQ(bred, 20);
}

}  // namespace
