#include "lab/lab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "fitness/fitness.h"
#include "lab/experiments.h"
#include "lab/svg.h"
#include "solver/solver.h"

namespace {

TEST(LabRun, SameRunAsTheConsoleProgram) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    testing::internal::CaptureStdout();
    const SolvedRun solved = solve_seeded(seed);
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();

    const GaRun run = run_ga(seed);
    EXPECT_EQ(run.generations, solved.generations) << "seed " << seed;
    EXPECT_EQ(run.best, solved.population[solved.best]) << "seed " << seed;
    EXPECT_EQ(run.evaluations, 10u * (static_cast<unsigned>(solved.generations) + 1))
        << "seed " << seed;
  }
}

TEST(LabRun, TraceRecordsEveryGenerationOfTheSameRun) {
  std::vector<TraceRow> rows;
  const GaRun traced = trace_ga(3, rows);
  const GaRun plain = run_ga(3);
  EXPECT_EQ(traced.best, plain.best);
  EXPECT_EQ(traced.draws, plain.draws);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(plain.generations) + 1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].generation, static_cast<int>(i));
    EXPECT_LE(rows[i].best, rows[i].worst);
    EXPECT_LE(static_cast<double>(rows[i].best), rows[i].mean);
    EXPECT_LE(rows[i].mean, static_cast<double>(rows[i].worst));
    if (i > 0) {
      EXPECT_LE(rows[i].best, rows[i - 1].best) << "generation " << i;
    }
  }
  EXPECT_EQ(rows.back().best, plain.best.fitness);
  EXPECT_EQ(rows.back().theta1, decode_gene(plain.best.first));
}

TEST(DrawsSince, CountsTheValuesTakenAfterSeeding) {
  for (const std::uint64_t taken : {0ull, 1ull, 2ull, 17ull, 1000ull, 250000ull}) {
    std::srand(77);
    for (std::uint64_t n = 0; n < taken; ++n) std::rand();
    EXPECT_EQ(draws_since(77), taken);
    const int after = std::rand();
    std::srand(77);
    for (std::uint64_t n = 0; n < taken + 3; ++n) std::rand();
    EXPECT_EQ(after, std::rand()) << "the generator stands after the probe";
  }
}

TEST(ClosedForm, BothBranchesPutTheTipOnTheTarget) {
  const ClosedForm exact = closed_form();
  EXPECT_NEAR(exact.cos_theta2, -0.7, 1e-15);
  for (const ClosedFormPose& pose : exact.pose) {
    EXPECT_NEAR(pose.tip_x, 2.0, 1e-12);
    EXPECT_NEAR(pose.tip_y, 3.0, 1e-12);
    EXPECT_GE(pose.theta1, 0.0);
    EXPECT_LT(pose.theta1, 2 * std::numbers::pi);
    EXPECT_GE(pose.theta2, 0.0);
    EXPECT_LT(pose.theta2, 2 * std::numbers::pi);
    // The grid genes lie within one step of the exact angles, below by truncation.
    const double t1 = static_cast<double>(decode_gene(pose.truncated1));
    EXPECT_TRUE(t1 <= pose.theta1 && pose.theta1 - t1 < 1.0 / 128);
    const double r1 = static_cast<double>(decode_gene(pose.rounded1));
    EXPECT_LE(std::abs(r1 - pose.theta1), 0.5 / 128);
  }
  // The branch theta2 = -acos(-0.7) rounds onto the grid's best pair.
  EXPECT_EQ(decode_gene(exact.pose[1].rounded1), 1.8984375f);
  EXPECT_EQ(decode_gene(exact.pose[1].rounded2), 3.9375f);
  EXPECT_EQ(exact.pose[1].rounded_error, reach_error(1.8984375f, 3.9375f));
  EXPECT_EQ(decode_gene(exact.pose[0].rounded1), 0.0703125f);
  EXPECT_EQ(decode_gene(exact.pose[0].rounded2), 2.34375f);
}

TEST(ExhaustiveGrid, SeventeenPairsWithinTheStoppingDistance) {
  const GridResult grid = exhaustive_grid();
  EXPECT_EQ(grid.pairs, 805u * 805u);
  EXPECT_EQ(grid.within, 17u);
  EXPECT_EQ(grid.best_theta1, 1.8984375f);
  EXPECT_EQ(grid.best_theta2, 3.9375f);
  EXPECT_NEAR(grid.best_error, 0.004778f, 1e-6f);
}

TEST(RandomSearch, MeanNearThe38119OfAGeometricLaw) {
  // Each evaluation succeeds with chance 17 / 648025, so the count is
  // geometric with mean and standard deviation close to 38,119; over 100
  // seeds the mean lies within 4 standard errors (15,250) of it.
  constexpr int kSeeds = 100;
  double total = 0.0;
  for (unsigned seed = 1; seed <= kSeeds; ++seed) total += static_cast<double>(random_search(seed));
  const double expected = 648025.0 / 17.0;
  EXPECT_NEAR(total / kSeeds, expected, 4 * expected / std::sqrt(kSeeds));
}

TEST(Summarize, OrderStatistics) {
  struct Row {
    std::vector<double> values;
    Summary expected;
  };
  const Row rows[] = {
      // values                 min median mean p90 max
      {{4}, {4, 4, 4, 4, 4}},       {{4, 1, 3, 2}, {1, 2.5, 2.5, 4, 4}},
      {{5, 1, 3}, {1, 3, 3, 5, 5}}, {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {1, 5.5, 5.5, 9, 10}},
      {{}, {0, 0, 0, 0, 0}},
  };
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    const Summary s = summarize(rows[r].values);
    const Summary& e = rows[r].expected;
    EXPECT_EQ(s.min, e.min) << "row " << r;
    EXPECT_EQ(s.median, e.median) << "row " << r;
    EXPECT_EQ(s.mean, e.mean) << "row " << r;
    EXPECT_EQ(s.p90, e.p90) << "row " << r;
    EXPECT_EQ(s.max, e.max) << "row " << r;
  }
}

ParsedArguments parse(std::vector<const char*> words) {
  words.insert(words.begin(), "ga_ik_lab");
  return parse_lab_arguments(static_cast<int>(words.size()), words.data());
}

TEST(LabArguments, GoodCommandLines) {
  const ParsedArguments runs = parse({"runs", "--count", "25", "--seed", "4000000000"});
  ASSERT_TRUE(runs.ok) << runs.error;
  EXPECT_EQ(runs.options.command, Command::runs);
  EXPECT_EQ(runs.options.count, 25u);
  EXPECT_EQ(runs.options.seed, 4000000000u);

  const ParsedArguments trace = parse({"trace", "--csv", "a.csv", "--svg", "a.svg"});
  ASSERT_TRUE(trace.ok) << trace.error;
  EXPECT_EQ(trace.options.command, Command::trace);
  EXPECT_EQ(trace.options.count, 1u);
  EXPECT_EQ(trace.options.seed, 1u);
  EXPECT_EQ(trace.options.csv, "a.csv");
  EXPECT_EQ(trace.options.svg, "a.svg");

  const ParsedArguments compare = parse({"compare"});
  ASSERT_TRUE(compare.ok);
  EXPECT_EQ(compare.options.count, 100u);

  for (const auto& words : {std::vector<const char*>{"--help"}, {"runs", "--help"}, {"-h"}}) {
    const ParsedArguments help = parse(words);
    EXPECT_TRUE(help.ok);
    EXPECT_EQ(help.options.command, Command::help);
  }
}

TEST(LabArguments, BadCommandLinesSayWhy) {
  struct Row {
    std::vector<const char*> words;
    const char* error;  // a part of the message
  };
  const Row rows[] = {
      {{}, "missing command"},
      {{"walk"}, "unknown command 'walk'"},
      {{"runs", "--verbose"}, "unknown option '--verbose'"},
      {{"runs", "--csv", "x.csv"}, "unknown option '--csv' for runs"},
      {{"trace", "--count", "3"}, "unknown option '--count' for trace"},
      {{"runs", "--count"}, "--count needs a value"},
      {{"runs", "--count", "ten"}, "needs a whole number, not 'ten'"},
      {{"runs", "--count", "-5"}, "needs a whole number"},
      {{"runs", "--count", "+5"}, "needs a whole number"},
      {{"runs", "--count", "5x"}, "needs a whole number"},
      {{"runs", "--count", ""}, "needs a whole number"},
      {{"runs", "--count", "0"}, "--count must be from 1 to 100000"},
      {{"runs", "--count", "100001"}, "--count must be from 1 to 100000"},
      {{"compare", "--count", "10001"}, "--count must be from 1 to 10000"},
      {{"runs", "--count", "99999999999999999999999"}, "needs a whole number"},
      {{"trace", "--seed", "4294967296"}, "--seed must be at most 4294967295"},
      {{"runs", "--seed", "4294967295", "--count", "2"}, "run past 4294967295"},
      {{"trace", "--svg", ""}, "needs a file name"},
      {{"trace", "--csv", "same", "--svg", "same"}, "same file"},
  };
  for (const Row& row : rows) {
    const ParsedArguments parsed = parse(row.words);
    EXPECT_FALSE(parsed.ok) << row.error;
    EXPECT_NE(parsed.error.find(row.error), std::string::npos) << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
  }
}

TEST(Svg, TextIsEscapedForXml) {
  EXPECT_EQ(xml_escape("a < b & \"c\" > 'd'"), "a &lt; b &amp; &quot;c&quot; &gt; &apos;d&apos;");
  Svg svg{100, 50, ""};
  svg_text(svg, 1, 2, "</svg><script>");
  const std::string document = svg_document(svg);
  EXPECT_EQ(document.find("<script>"), std::string::npos);
  EXPECT_EQ(document.rfind("</svg>"), document.size() - 7);
}

}  // namespace
