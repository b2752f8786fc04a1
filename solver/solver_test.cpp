#include "solver/solver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fitness/fitness.h"
#include "genome/gene_literal.h"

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

}  // namespace
