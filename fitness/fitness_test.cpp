#include "fitness/fitness.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "fitness/internal/turns.h"
#include "testing/gene_literal.h"

namespace {

using namespace ga_ik;
using namespace ga_ik::test;
using namespace ga_ik::internal;

constexpr unsigned kValidPatterns = kLargestValid + 1;

Population with_fitness(const float (&fitness)[POPULATION_SIZE]) {
  Population population{};
  for (std::size_t i = 0; i < POPULATION_SIZE; ++i) population[i].fitness = fitness[i];
  return population;
}

// The two poses of the arm that put its tip exactly on the target, from the
// law of cosines: cos theta2 = (|t|^2 - l1^2 - l2^2) / (2 l1 l2) = -0.7.
struct Pose {
  double theta1, theta2;
};
Pose closed_form(double sign) {
  const double theta2 = sign * std::acos(-0.7);
  const double theta1 =
      std::atan2(3.0, 2.0) - std::atan2(4.0 * std::sin(theta2), 5.0 + 4.0 * std::cos(theta2));
  const double turn = 2.0 * std::numbers::pi;
  return {std::fmod(theta1 + turn, turn), std::fmod(theta2 + turn, turn)};
}

TEST(ReachError, StraightArmEndsAtNineZero) {
  EXPECT_EQ(reach_error(0.0f, 0.0f), static_cast<float>(std::sqrt(58.0)));
}

TEST(ReachError, ClosedFormPosesReachTheTarget) {
  for (const double sign : {1.0, -1.0}) {
    const Pose pose = closed_form(sign);
    const double x = 5.0 * std::cos(pose.theta1) + 4.0 * std::cos(pose.theta1 + pose.theta2);
    const double y = 5.0 * std::sin(pose.theta1) + 4.0 * std::sin(pose.theta1 + pose.theta2);
    EXPECT_NEAR(x, 2.0, 1e-12) << "branch " << sign;
    EXPECT_NEAR(y, 3.0, 1e-12) << "branch " << sign;
  }
}

TEST(ReachError, WholeGridOfValidGenes) {
  struct Hit {
    float theta1, theta2, error;
  };
  std::vector<Hit> hits;
  Hit best{0, 0, 100.0f};
  float smallest = 100.0f;
  for (unsigned i = 0; i < kValidPatterns; ++i) {
    for (unsigned j = 0; j < kValidPatterns; ++j) {
      const float theta1 = static_cast<float>(i) / 128.0f;
      const float theta2 = static_cast<float>(j) / 128.0f;
      const float error = reach_error(theta1, theta2);
      if (error < smallest) smallest = error;
      if (error < best.error) best = {theta1, theta2, error};
      if (static_cast<double>(error) <= 0.05) hits.push_back({theta1, theta2, error});
    }
  }
  // No pose on the grid is exact, so a population's fitness sum is never 0.
  EXPECT_GT(smallest, 0.0f);
  EXPECT_EQ(best.theta1, 1.8984375f);
  EXPECT_EQ(best.theta2, 3.9375f);
  EXPECT_NEAR(best.error, 0.0048, 0.00005);

  ASSERT_EQ(hits.size(), 17u);
  const Pose poses[] = {closed_form(1.0), closed_form(-1.0)};
  int near_first = 0;
  for (const Hit& hit : hits) {
    const bool low = std::abs(hit.theta1 - 0.07f) < 0.05f && std::abs(hit.theta2 - 2.34f) < 0.05f;
    const bool high = std::abs(hit.theta1 - 1.90f) < 0.05f && std::abs(hit.theta2 - 3.94f) < 0.05f;
    EXPECT_TRUE(low || high) << hit.theta1 << ", " << hit.theta2;
    // Every hit lies next to one of the exact poses.
    bool next_to_exact = false;
    for (const Pose& pose : poses)
      next_to_exact =
          next_to_exact || (std::abs(static_cast<double>(hit.theta1) - pose.theta1) < 0.02 &&
                            std::abs(static_cast<double>(hit.theta2) - pose.theta2) < 0.02);
    EXPECT_TRUE(next_to_exact) << hit.theta1 << ", " << hit.theta2;
    if (low) ++near_first;
  }
  EXPECT_GT(near_first, 0);
  EXPECT_LT(near_first, 17);
}

TEST(SelectionProbability, EqualFitnessSharesEvenly) {
  for (const float f : {1.0f, 0.5f, 7.6157731f, 0.0048f}) {
    const Population population = with_fitness({f, f, f, f, f, f, f, f, f, f});
    EXPECT_EQ(selection_probability(f, population), 0.1f) << f;
  }
}

TEST(SelectionProbability, FitnessOneToTen) {
  const Population population = with_fitness({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  double total = 0.0;
  for (std::size_t i = 0; i < POPULATION_SIZE; ++i) {
    const float p = selection_probability(population[i].fitness, population);
    // (1 - (i + 1) / 55) / 9 = (54 - i) / 495
    EXPECT_FLOAT_EQ(p, static_cast<float>((54.0 - static_cast<double>(i)) / 495.0)) << "row " << i;
    total += static_cast<double>(p);
  }
  EXPECT_NEAR(selection_probability(1.0f, population), 0.10909f, 1e-5f);
  EXPECT_NEAR(selection_probability(10.0f, population), 0.09091f, 1e-5f);
  EXPECT_NEAR(total, 1.0, 1e-6);
}

TEST(SelectionProbability, SumsInDoubleWithoutRoundingPartialSums) {
  // Eight halves of a float ulp at 1 vanish one by one from a float running
  // sum, but not from a double one.
  const float half_ulp = 0x1p-24f;
  const Population population =
      with_fitness({1.0f, half_ulp, half_ulp, half_ulp, half_ulp, half_ulp, half_ulp, half_ulp,
                    half_ulp, 1.0f + 0x1p-23f});
  double sum = 0.0;
  float float_sum = 0.0f;
  for (const Chromosome& member : population) {
    sum += static_cast<double>(member.fitness);
    float_sum += member.fitness;
  }
  const float p = selection_probability(1.0f, population);
  EXPECT_EQ(p, static_cast<float>((1.0 - 1.0 / sum) / 9.0));
  EXPECT_NE(p, static_cast<float>((1.0 - 1.0 / static_cast<double>(float_sum)) / 9.0));
}

TEST(BestAndWorstIndex, FirstOfTheSmallestAndFirstOfTheGreatest) {
  struct Row {
    float fitness[POPULATION_SIZE];
    std::size_t best, worst;
  };
  const Row rows[] = {
      // fitness of members 0 to 9          best  worst
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 9}, {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 9, 0},
      {{5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 0, 0},  {{3, 2, 4, 1, 6, 1, 8, 1, 9, 2}, 3, 8},
      {{3, 2, 4, 6, 6, 9, 8, 7, 2, 9}, 1, 5},
  };
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    Population population{};
    for (std::size_t i = 0; i < POPULATION_SIZE; ++i) population[i].fitness = rows[r].fitness[i];
    EXPECT_EQ(best_index(population), rows[r].best) << "row " << r;
    EXPECT_EQ(worst_index(population), rows[r].worst) << "row " << r;
  }
}

Population sample_population() {
  Population population{};
  for (std::size_t i = 0; i < POPULATION_SIZE; ++i) {
    // Stale fields, as a population holds them before scoring.
    population[i] = {gene_of(static_cast<unsigned>(37 * i + 5)),
                     gene_of(static_cast<unsigned>(804 - 61 * i)), 100.0f, 0.5f};
  }
  population[6].first = gene_of("0011110011");  // 1.8984375, 3.9375: the grid's best
  population[6].second = gene_of("0111111000");
  return population;
}

TEST(ScorePopulation, SetsAllFitnessThenAllProbabilities) {
  Population population = sample_population();
  const std::size_t best = score_population(population);

  double sum = 0.0;
  for (const Chromosome& member : population) {
    EXPECT_EQ(member.fitness, reach_error(decode_gene(member.first), decode_gene(member.second)));
    sum += static_cast<double>(member.fitness);
  }
  double total = 0.0;
  for (std::size_t i = 0; i < POPULATION_SIZE; ++i) {
    const double f = static_cast<double>(population[i].fitness);
    EXPECT_EQ(population[i].probability, static_cast<float>((1.0 - f / sum) / 9.0)) << "row " << i;
    total += static_cast<double>(population[i].probability);
  }
  EXPECT_NEAR(total, 1.0, 1e-6);
  EXPECT_EQ(best, 6u);
}

// The reach error as defined, with cos and sin called one by one through
// pointers, so that nothing shared with the code under test (a table, a
// merged sincos) can make both sides wrong alike.
double (*volatile cosine)(double) = std::cos;
double (*volatile sine)(double) = std::sin;
float defined_reach_error(float theta1, float theta2) {
  const double a = static_cast<double>(theta1);
  const double b = a + static_cast<double>(theta2);
  const float x = static_cast<float>(5.0 * cosine(a) + 4.0 * cosine(b));
  const float y = static_cast<float>(5.0 * sine(a) + 4.0 * sine(b));
  const double dx = 2.0 - static_cast<double>(x);
  const double dy = 3.0 - static_cast<double>(y);
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// Scoring reads its turns from a table on binary genes: every pair of the
// 1024 x 1024 patterns, the 648,025 valid pairs among them, gets the very
// bits of the definition, and so does each probability.
TEST(ScorePopulation, EveryPairOfGenesScoresAsDefined) {
  const unsigned patterns = 1u << GENE_BITS;
  unsigned wrong = 0;
  for (unsigned i = 0; i < patterns; ++i) {
    for (unsigned j0 = 0; j0 < patterns; j0 += POPULATION_SIZE) {
      Population population{};
      for (unsigned m = 0; m < POPULATION_SIZE; ++m)
        population[m] = {gene_of(i), gene_of((j0 + m) % patterns), 0.0f, 0.0f};
      // Twice: the second time finds every pair among the recent ones.
      score_population(population);
      score_population(population);
      double sum = 0.0;
      float expected[POPULATION_SIZE];
      for (unsigned m = 0; m < POPULATION_SIZE; ++m) {
        expected[m] = defined_reach_error(static_cast<float>(i) / 128.0f,
                                          static_cast<float>((j0 + m) % patterns) / 128.0f);
        sum += static_cast<double>(expected[m]);
      }
      for (unsigned m = 0; m < POPULATION_SIZE; ++m) {
        const float p = static_cast<float>((1.0 - static_cast<double>(expected[m]) / sum) / 9.0);
        if (std::bit_cast<std::uint32_t>(population[m].fitness) !=
                std::bit_cast<std::uint32_t>(expected[m]) ||
            std::bit_cast<std::uint32_t>(population[m].probability) !=
                std::bit_cast<std::uint32_t>(p)) {
          if (++wrong <= 5) ADD_FAILURE() << "genes " << i << ", " << (j0 + m) % patterns;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// Scoring remembers the fitness of the pairs it met lately, for the arm it
// met them on: a pair scored again, or after another arm's, keeps the
// definition's bits.
TEST(ScorePopulation, PairsScoredAgainOrOnAnotherArmKeepTheirBits) {
  const Arm other{4.0, 3.0, 6.0, -2.0};
  std::srand(17);
  Population start;
  for (Chromosome& member : start) member = random_chromosome();
  for (int round = 0; round < 3; ++round) {
    for (const Arm* arm : {&kGaIkArm, &other, &kGaIkArm}) {
      Population population = start;
      score_population(population, *arm);
      for (const Chromosome& member : population)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(member.fitness),
                  std::bit_cast<std::uint32_t>(
                      reach_error(decode_gene(member.first), decode_gene(member.second), *arm)))
            << "round " << round;
    }
  }
}

// One chromosome's fitness, as the lab's searches take it, on another arm
// than ga_ik's: the turns' table holds no arm, so it gives the definition's
// bits on every valid pair there too.
TEST(ChromosomeFitness, IsTheDefinitionOnEveryValidPairOfAnotherArm) {
  const Arm arm{4.0, 3.0, 6.0, -2.0};
  const auto defined = [&](float theta1, float theta2) {
    const double a = static_cast<double>(theta1);
    const double b = a + static_cast<double>(theta2);
    const float x = static_cast<float>(arm.link1 * cosine(a) + arm.link2 * cosine(b));
    const float y = static_cast<float>(arm.link1 * sine(a) + arm.link2 * sine(b));
    const double dx = arm.target_x - static_cast<double>(x);
    const double dy = arm.target_y - static_cast<double>(y);
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
  };
  // The whole grid at once too, as the lab scores it.
  constexpr unsigned kNumbers = kLargestValidNumber + 1;
  std::vector<float> grid(kNumbers * kNumbers);
  grid_fitness(arm, grid);
  unsigned wrong = 0;
  for (unsigned i = 0; i <= kLargestValidNumber; ++i)
    for (unsigned j = 0; j <= kLargestValidNumber; ++j) {
      const Chromosome c{gene_of(i), gene_of(j), 0.0f, 0.0f};
      const std::uint32_t expected = std::bit_cast<std::uint32_t>(
          defined(static_cast<float>(i) / 128.0f, static_cast<float>(j) / 128.0f));
      if ((std::bit_cast<std::uint32_t>(chromosome_fitness(c, arm)) != expected ||
           std::bit_cast<std::uint32_t>(grid[i * kNumbers + j]) != expected) &&
          ++wrong <= 5)
        ADD_FAILURE() << "genes " << i << ", " << j;
    }
  EXPECT_EQ(wrong, 0u);
}

// The table of turns the build wrote holds, at every angle of the grid,
// the very bits the C library gives when asked here.
TEST(Turns, AreTheCLibrarysOwnAtEveryAngleOfTheGrid) {
  unsigned wrong = 0;
  for (unsigned n = 0; n < kTurnSteps; ++n) {
    const double angle = static_cast<double>(n) / 128.0;
    if ((std::bit_cast<std::uint64_t>(kTurns[n].cos) !=
             std::bit_cast<std::uint64_t>(cosine(angle)) ||
         std::bit_cast<std::uint64_t>(kTurns[n].sin) !=
             std::bit_cast<std::uint64_t>(sine(angle))) &&
        ++wrong <= 5)
      ADD_FAILURE() << "angle " << n << " / 128";
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(kTurnSteps, 2047u);
}

TEST(ReachError, IsTheDefinitionOnEveryValidPair) {
  constexpr unsigned kNumbers = kLargestValidNumber + 1;
  std::vector<float> grid(kNumbers * kNumbers);
  grid_fitness(kGaIkArm, grid);
  unsigned wrong = 0, wrong_in_grid = 0;
  for (unsigned i = 0; i <= kLargestValid; ++i)
    for (unsigned j = 0; j <= kLargestValid; ++j) {
      const float t1 = static_cast<float>(i) / 128.0f, t2 = static_cast<float>(j) / 128.0f;
      const std::uint32_t expected = std::bit_cast<std::uint32_t>(defined_reach_error(t1, t2));
      wrong += std::bit_cast<std::uint32_t>(reach_error(t1, t2)) != expected;
      wrong_in_grid += std::bit_cast<std::uint32_t>(grid[i * kNumbers + j]) != expected;
    }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(wrong_in_grid, 0u);
}

// Genes of other bit values are scored from their decoded angles.
TEST(ScorePopulation, OddBitValuesScoreByTheirAngles) {
  Population population = sample_population();
  population[2].first = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0};   // 2 x 1: the angle 2
  population[5].second = {0, 0, 0, 0, 0, 0, 0, 0, 0, 3};  // 3 / 128
  score_population(population);
  EXPECT_EQ(population[2].fitness, defined_reach_error(2.0f, decode_gene(population[2].second)));
  EXPECT_EQ(population[5].fitness,
            defined_reach_error(decode_gene(population[5].first), 3.0f / 128.0f));
}

TEST(ScorePopulation, IsIdempotent) {
  Population once = sample_population();
  const std::size_t best = score_population(once);
  Population twice = once;
  EXPECT_EQ(score_population(twice), best);
  EXPECT_EQ(twice, once);
}

}  // namespace
