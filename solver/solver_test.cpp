/*
 * Checks what a run prints and the state it ends in. The report tests hand write_report
 * populations built by hand, so their text follows from known genes. The progress tests compare
 * captured output with lines formed independently, first for write_progress alone and then for
 * whole seeded runs. The last test starts from a population that already reaches the target and
 * expects the run to leave output, population and random sequence untouched.
 */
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

using namespace ga_ik;
using namespace ga_ik::test;

std::string report_of(const Population& population, std::size_t best) {
  testing::internal::CaptureStdout();
  write_report(population, best);
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(Report, MemberSevenByteForByte) {
  Population population{};
  // The other members decode to 4.000 with fitness 3, so a report on the wrong one cannot match.
  for (Chromosome& member : population) member = {gene_of(512u), gene_of(512u), 3.0f, 0.09f};
  const Gene theta1 = gene_of("0000001001");  // 9 / 128 = 0.0703125
  const Gene theta2 = gene_of("0100101100");  // 300 / 128 = 2.34375
  population[7] = {theta1, theta2, reach_error(0.0703125f, 2.34375f), 0.105f};
  // Pins the computed fitness first: 0.011387 is what must print as 0.011 below.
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
  // 804 / 128 = 6.28125 prints as 6.281, 201 / 128 = 1.5703125 as 1.570, and 0.0449 rounds up to
  // 0.045.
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
  // INT_MIN takes 11 characters, the widest an int gets and all that form_progress leaves room
  // for.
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
  // Not EXPECT_EQ, which on failure would print both strings, tens of megabytes long.
  EXPECT_TRUE(written == expected);
}

// Runs form their lines through ProgressLines, not write_progress, so its digit carries, its
// batching and the final partial write are checked here.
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
    // After an odd number of generations the last population is in the run's local buffer and must
    // be copied back, or best would index the older one.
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
  // Copied after scoring, so a difference later can only come from the run.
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
  // If the run drew nothing, this is still the first value after seed 5, which reseeding gives
  // again.
  const int untouched = std::rand();
  std::srand(5);
  EXPECT_EQ(untouched, std::rand()) << "no draw";
  EXPECT_EQ(report_of(current, best).substr(0, 2), "\nO");
}

}  // namespace
