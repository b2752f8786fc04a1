#include "solver/solver.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fitness/fitness.h"
#include "testing/gene_literal.h"
#include "variation/variation.h"

namespace {

std::string report_of(const Population& population, std::size_t best) {
  testing::internal::CaptureStdout();
  write_report(population, best);
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(Report, MemberSevenByteForByte) {
  Population population{};
  for (Chromosome& member : population) member = {gene_of(512u), gene_of(512u), 3.0f, 0.09f};
  const Gene theta1 = gene_of("0000001001");  // 9 / 128 = 0.0703125
  const Gene theta2 = gene_of("0100101100");  // 300 / 128 = 2.34375
  population[7] = {theta1, theta2, reach_error(0.0703125f, 2.34375f), 0.105f};
  ASSERT_NEAR(population[7].fitness, 0.011387f, 1e-6f);

  EXPECT_EQ(report_of(population, 7),
            "\n"
            "O cromossomo mais apto da populacao (7) possui os seguintes genes: \n"
            "0.070 \n"
            "2.344 \n"
            "\n"
            "Sua aptidao eh: \n"
            "0.011 \n"
            "Sua probabilidade de selecao eh: \n"
            "10.500 por cento \n");
}

TEST(Report, NamesTheMemberItIsGiven) {
  Population population{};
  for (Chromosome& member : population) member = {gene_of(0u), gene_of(0u), 7.616f, 0.1f};
  population[0] = {gene_of("1100100100"), gene_of("0011001001"), 0.0449f, 0.11f};
  const std::string report = report_of(population, 0);
  EXPECT_NE(report.find("populacao (0) possui"), std::string::npos) << report;
  EXPECT_NE(report.find("\n6.281 \n1.570 \n"), std::string::npos) << report;
  EXPECT_NE(report.find("\n0.045 \n"), std::string::npos) << report;
  EXPECT_NE(report.find("\n11.000 por cento \n"), std::string::npos) << report;
}

// The progress line is formed by hand; printf with the format is what it
// must equal, for every count a run up to a million generations writes and
// for the edges of int.
TEST(Progress, SameBytesAsPrintfOfTheFormat) {
  std::vector<int> counts;
  for (int n = 0; n <= 1000000; ++n) counts.push_back(n);
  for (const int n : {INT_MAX - 1, INT_MAX, -1, -10, INT_MIN + 1, INT_MIN}) counts.push_back(n);
  std::string expected;
  char line[64];
  for (const int n : counts) {
    std::snprintf(line, sizeof line, "No. de iteracoes: %d    \r", n);
    expected += line;
  }
  testing::internal::CaptureStdout();
  for (const int n : counts) write_progress(n);
  std::fflush(stdout);
  const std::string written = testing::internal::GetCapturedStdout();
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
}

TEST(ReachesTarget, StopsAtOrBelowTheDouble005) {
  struct Row {
    float fitness;
    bool stops;
  };
  const Row rows[] = {
      {0.05f, false},                       // 0.0500000007..., above the double 0.05
      {std::nextafter(0.05f, 0.0f), true},  // 0.0499999970...
      {std::nextafter(0.05f, 1.0f), false},
      {0.0048f, true},
      {0.0f, true},
      {7.6f, false},
  };
  for (const Row& row : rows) EXPECT_EQ(reaches_target(row.fitness), row.stops) << row.fitness;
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
    cycle.next[i] = mutate_chromosome(cycle.next[i]);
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

TEST(RunUntilSolved, OneProgressLinePerGenerationThenTheReportedBest) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    testing::internal::CaptureStdout();
    const SolvedRun run = solve_seeded(seed);
    std::fflush(stdout);
    const std::string progress = testing::internal::GetCapturedStdout();

    std::string expected;
    for (int n = 1; n <= run.generations; ++n)
      expected += "No. de iteracoes: " + std::to_string(n) + "    \r";
    EXPECT_EQ(progress, expected) << "seed " << seed;
    EXPECT_TRUE(reaches_target(run.population[run.best].fitness)) << "seed " << seed;
    EXPECT_EQ(run.best, best_index(run.population)) << "seed " << seed;
    const std::string report = report_of(run.population, run.best);
    EXPECT_NE(report.find("populacao (" + std::to_string(run.best) + ")"), std::string::npos);
  }
}

TEST(RunUntilSolved, SolvedFirstPopulationRunsNoCycle) {
  Population current{};
  for (Chromosome& member : current) member = {gene_of(0u), gene_of(0u), 0.0f, 0.0f};
  current[3] = {gene_of("0011110011"), gene_of("0111111000"), 0.0f, 0.0f};  // error 0.0048
  std::size_t best = score_population(current);
  const Population before = current;
  int generation = 0;
  std::srand(5);
  testing::internal::CaptureStdout();
  run_until_solved(current, best, generation);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(generation, 0);
  EXPECT_EQ(current, before);
  EXPECT_EQ(best, 3u);
  const int untouched = std::rand();
  std::srand(5);
  EXPECT_EQ(untouched, std::rand()) << "no draw";
  EXPECT_EQ(report_of(current, best).substr(0, 2), "\nO");
}

}  // namespace
