/*
 * Tests for the lab: seeded runs of the genetic algorithm and of random search, the exact and
 * exhaustive answers they are judged against, the sample statistics, the worker processes, the
 * command line and the SVG output. The groups lean on each other: the closed form predicts the
 * best pair of the grid, and the grid's count of 17 pairs in 648,025 gives the success chance that
 * the random search tests use. Runs are named by their seed, so a failure can be repeated from the
 * seed alone. Several tests seed and read the C library's generator, which is one state for the
 * whole process, so each seeds it again before relying on its values.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "fitness/fitness.h"
#include "lab/arguments.h"
#include "lab/commands.h"
#include "lab/experiments.h"
#include "lab/statistics.h"
#include "lab/svg.h"
#include "lab/workers.h"
#include "solver/solver.h"

namespace {

using namespace ga_ik;
using namespace ga_ik::lab;

// Items named as the failures show them.
std::string item_name(std::size_t i) { return "item " + std::to_string(i); }

// Runs each seed three ways: through solve_seeded, through run_ga with default settings, and
// through run_ga with a limit just above the length of the run. All three must agree on the
// generation count and on the best member.
TEST(LabRun, SameRunAsTheConsoleProgram) {
  // Default settings breed as ga_ik does; a generation limit above the run
  // changes nothing.
  LabSettings roomy;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    // Whatever solve_seeded prints is captured and dropped, so that 200 runs do not flood the test
    // log.
    testing::internal::CaptureStdout();
    const SolvedRun solved = solve_seeded(seed);
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();

    const SeededRun run = run_ga(seed);
    EXPECT_TRUE(run.solved);
    EXPECT_EQ(run.generations, solved.generations) << "seed " << seed;
    EXPECT_EQ(run.best, solved.population[solved.best]) << "seed " << seed;
    // Ten evaluations for the starting population and ten for each generation after it: a run of
    // 100 generations makes 10 * 101 = 1010.
    EXPECT_EQ(run.evaluations, 10u * (static_cast<unsigned>(solved.generations) + 1))
        << "seed " << seed;
    // One above the generation in which this seed is solved: the closest limit that leaves a
    // generation to spare, so a limit that cut runs too early by one or two would show here.
    roomy.max_generations = solved.generations + 1;
    const SeededRun bounded = run_ga(seed, roomy);
    EXPECT_TRUE(bounded.solved);
    EXPECT_EQ(bounded.generations, run.generations) << "seed " << seed;
    EXPECT_EQ(bounded.best, run.best) << "seed " << seed;
  }
}

// The limited run stops after exactly 100 generations, reports itself unsolved, and still counts
// the starting population among its evaluations.
TEST(LabRun, GenerationLimitEndsTheRunUnsolved) {
  const SeededRun run = run_ga(2);  // 12,685 generations
  LabSettings short_runs;
  short_runs.max_generations = 100;
  const SeededRun cut = run_ga(2, short_runs);
  EXPECT_FALSE(cut.solved);
  EXPECT_EQ(cut.generations, 100);
  EXPECT_EQ(cut.evaluations, 1010u);
  // Both runs start from the same seed, so the one cut short must have taken fewer values from the
  // generator.
  EXPECT_LT(cut.draws, run.draws);
}

// Guards against a setting that is parsed but never reaches the breeding or the fitness. The
// values go through the real parser, so both halves of that path are covered.
TEST(LabRun, SettingsThatChangeTheDrawsChangeTheRuns) {
  struct Row {
    const char* name;
    const char* value;
  };
  // Each value differs from the default that the usage text gives: 2/100, 5, 2,3 and 5,4.
  const Row rows[] = {{"mutation", "3/100"}, {"tail", "3"}, {"target", "3,2"}, {"links", "4,5"}};
  for (const Row& row : rows) {
    std::vector<const char*> words = {"ga_ik_lab", "runs"};
    // Must outlive the parse below, because words keeps only a pointer into this string.
    const std::string option = std::string("--") + row.name;
    words.push_back(option.c_str());
    words.push_back(row.value);
    const Result<LabOptions> parsed =
        parse_lab_arguments(static_cast<int>(words.size()), words.data());
    ASSERT_TRUE(parsed) << parsed.error();
    int differ = 0;
    for (unsigned seed = 1; seed <= 10; ++seed) {
      const SeededRun changed = run_ga(seed, parsed.value().settings);
      const SeededRun plain = run_ga(seed);
      // The comparison adds 1 when either the length of the run or its best member differs, and 0
      // when both are equal.
      differ += changed.generations != plain.generations || !(changed.best == plain.best);
    }
    // Eight of ten rather than all, since two different runs may still end alike by chance.
    EXPECT_GE(differ, 8) << row.name << " " << row.value;
  }
}

TEST(LabRun, WithoutElitismTheBestFitnessCanRise) {
  // With elitism the best never rises (the trace test below); without it
  // the best member is bred away in some generation of most runs.
  LabSettings plain;
  plain.elitism = false;
  // Without elitism a good member can be lost again, so the limit keeps the length of these runs
  // in check.
  plain.max_generations = 2000;
  int rose = 0;
  for (unsigned seed = 1; seed <= 5; ++seed) {
    std::vector<TraceRow> rows;
    trace_ga(seed, rows, plain);
    // Starts at 1 because each row is compared with the one before it. The break counts a seed
    // once however often its best rises, so rose is a number of runs, at most 5.
    for (std::size_t i = 1; i < rows.size(); ++i) {
      if (rows[i].best > rows[i - 1].best) {
        ++rose;
        break;
      }
    }
  }
  EXPECT_GE(rose, 3);
}

// Tracing must only observe: the traced run has to take as many draws and find the same best
// member as the plain run of that seed.
TEST(LabRun, TraceRecordsEveryGenerationOfTheSameRun) {
  std::vector<TraceRow> rows;
  const SeededRun traced = trace_ga(3, rows);
  const SeededRun plain = run_ga(3);
  EXPECT_EQ(traced.best, plain.best);
  EXPECT_EQ(traced.draws, plain.draws);
  // One row more than there are generations, because row 0 holds the starting population.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(plain.generations) + 1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].generation, static_cast<int>(i));
    // Fitness is an error, so the best member has the lowest value and the mean lies between best
    // and worst.
    EXPECT_LE(rows[i].best, rows[i].worst);
    EXPECT_LE(static_cast<double>(rows[i].best), rows[i].mean);
    EXPECT_LE(rows[i].mean, static_cast<double>(rows[i].worst));
    // A standard deviation cannot exceed the range of its sample, so a larger value would mean a
    // wrong formula.
    EXPECT_LE(rows[i].std, static_cast<double>(rows[i].worst - rows[i].best));
    if (i > 0) {
      // Holds only because elitism is on by default; the test above turns it off and expects the
      // opposite.
      EXPECT_LE(rows[i].best, rows[i - 1].best) << "generation " << i;
    }
  }
  // The last row must describe the population in which the run ended, so its best member is the
  // result of the run, with the same fitness and the same decoded angle.
  EXPECT_EQ(rows.back().best, plain.best.fitness);
  EXPECT_EQ(rows.back().theta1, decode_gene(plain.best.first));
}

// draws_since takes the seed and works out how many values were drawn since srand. The cases run
// from a freshly seeded generator, with no draws, up to 250,000.
TEST(DrawsSince, CountsTheValuesTakenAfterSeeding) {
  for (const std::uint64_t taken : {0ull, 1ull, 2ull, 17ull, 1000ull, 250000ull}) {
    std::srand(77);
    for (std::uint64_t n = 0; n < taken; ++n) std::rand();
    EXPECT_EQ(draws_since(77), taken);
    // The probe itself uses up three values, and this pins that number. With 2 values taken it
    // leaves the generator 5 values in, so the next one is the sixth; the replay below skips 2 + 3
    // values and must then read the same sixth value.
    const int after = std::rand();
    std::srand(77);
    for (std::uint64_t n = 0; n < taken + 3; ++n) std::rand();
    EXPECT_EQ(after, std::rand()) << "the generator stands after the probe";
  }
}

TEST(ClosedForm, BothBranchesPutTheTipOnTheTarget) {
  // Each row gives the two link lengths and then the target. Links 3 and 2 reach distances 1 to 5
  // and the target (-1.5, 4) is about 4.27 away; links 1 and 1 reach up to 2 and (0.5, -1.2) is
  // 1.3 away. The negative coordinates exercise other quadrants than the default target does.
  const Arm arms[] = {kGaIkArm, {3, 2, -1.5, 4}, {1, 1, 0.5, -1.2}};
  for (const Arm& arm : arms) {
    const ClosedForm exact = closed_form(arm);
    for (const ClosedFormPose& pose : exact.pose) {
      EXPECT_NEAR(pose.tip_x, arm.target_x, 1e-12);
      EXPECT_NEAR(pose.tip_y, arm.target_y, 1e-12);
      // Both angles must be brought into the range from 0 up to, but not including, a full turn,
      // because the genes encode only angles from 0 upward.
      EXPECT_GE(pose.theta1, 0.0);
      EXPECT_LT(pose.theta1, 2 * std::numbers::pi);
      EXPECT_GE(pose.theta2, 0.0);
      EXPECT_LT(pose.theta2, 2 * std::numbers::pi);
      // The grid genes lie within one step of the exact angles, below by truncation.
      const double t1 = static_cast<double>(decode_gene(pose.truncated1));
      EXPECT_TRUE(t1 <= pose.theta1 && pose.theta1 - t1 < 1.0 / 128);
      const double r1 = static_cast<double>(decode_gene(pose.rounded1));
      // Rounding to the nearest multiple of 1/128 is off by at most half a step, to either side,
      // while truncation can be off by almost a whole step.
      EXPECT_LE(std::abs(r1 - pose.theta1), 0.5 / 128);
    }
    // The order of the two poses is fixed: index 0 is elbow branch 0 and index 1 is branch 1. The
    // checks on the default arm below rely on it.
    EXPECT_EQ(elbow_branch(exact.pose[0].theta2), 0);
    EXPECT_EQ(elbow_branch(exact.pose[1].theta2), 1);
  }
  const ClosedForm exact = closed_form();
  // The law of cosines with links 5 and 4 and target (2, 3): (4 + 9 - 25 - 16) / (2 * 5 * 4) = -28
  // / 40 = -0.7.
  EXPECT_NEAR(exact.cos_theta2, -0.7, 1e-15);
  // The branch theta2 = -acos(-0.7) rounds onto the grid's best pair.
  EXPECT_EQ(decode_gene(exact.pose[1].rounded1), 1.8984375f);
  // theta2 = 2 pi - acos(-0.7) is about 3.937, or 503.9 steps of 1/128. Rounding gives 504 / 128 =
  // 3.9375, where truncation would give 503 / 128 and miss the best pair.
  EXPECT_EQ(decode_gene(exact.pose[1].rounded2), 3.9375f);
  EXPECT_EQ(exact.pose[1].rounded_error, reach_error(1.8984375f, 3.9375f));
  EXPECT_EQ(decode_gene(exact.pose[0].rounded1), 0.0703125f);
  EXPECT_EQ(decode_gene(exact.pose[0].rounded2), 2.34375f);
}

// Tries each pair of grid angles on the default arm. The figures found here are the ground truth
// for the random search tests, whose chance of success is 17 / 648025.
TEST(ExhaustiveGrid, SeventeenPairsWithinTheStoppingDistance) {
  const GridResult grid = exhaustive_grid();
  // Steps of 1/128 from 0 up to 804 / 128 = 6.28125, the last one below 2 pi, make 805 angles for
  // each joint.
  EXPECT_EQ(grid.pairs, 805u * 805u);
  EXPECT_EQ(grid.within, 17u);
  EXPECT_EQ(grid.best_theta1, 1.8984375f);
  EXPECT_EQ(grid.best_theta2, 3.9375f);
  EXPECT_NEAR(grid.best_error, 0.004778f, 1e-6f);
  // The two stopping distances lie on either side of the best error, 0.004778: at 0.004 no pair
  // qualifies, at 0.005 only the best one does.
  EXPECT_EQ(exhaustive_grid(kGaIkArm, 0.004).within, 0u);
  EXPECT_EQ(exhaustive_grid(kGaIkArm, 0.005).within, 1u);
}

TEST(RandomSearch, MeanNearThe38119OfAGeometricLaw) {
  // Each evaluation succeeds with chance 17 / 648025, so the count is
  // geometric with mean and standard deviation close to 38,119; over 100
  // seeds the mean lies within 4 standard errors (15,250) of it.
  constexpr int kSeeds = 100;
  double total = 0.0;
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    const SeededRun run = random_search(seed);
    EXPECT_TRUE(run.solved);
    // A solved run must have stopped on a member that really is within the stopping distance, not
    // merely have set its flag.
    EXPECT_LE(static_cast<double>(run.best.fitness), STOP_DISTANCE);
    total += static_cast<double>(run.evaluations);
  }
  const double expected = 648025.0 / 17.0;
  EXPECT_NEAR(total / kSeeds, expected, 4 * expected / std::sqrt(kSeeds));
}

TEST(RandomSearch, RunLengthsFollowTheGeometricLaw) {
  // Each evaluation succeeds with chance p = 17 / 648025, so the number of
  // evaluations has the law F(n) = 1 - (1 - p)^n. The Kolmogorov-Smirnov
  // distance of 300 runs from it stays below 1.628 / sqrt(300) = 0.094 with
  // chance 99% for a continuous law, and at least that for this discrete one:
  // a correct search fails this test for at most one seed range in a hundred.
  constexpr std::size_t kRuns = 300;
  // Spread over worker processes because 300 runs of some 38,000 evaluations each come to over
  // eleven million. Item i uses seed i + 1, so the sample is seeds 1 to 300 whatever the number of
  // cores.
  const Result<std::vector<SeededRun>> searched = run_in_workers<SeededRun>(
      kRuns, online_cores(),
      [](std::size_t i) { return random_search(static_cast<unsigned>(i + 1)); }, [](std::size_t) {},
      item_name);
  ASSERT_TRUE(searched) << searched.error();
  const std::vector<SeededRun>& runs = searched.value();
  std::vector<double> n;
  for (const SeededRun& run : runs) n.push_back(static_cast<double>(run.evaluations));
  // The empirical distribution below is read off the ranks, so the run lengths must be in
  // ascending order.
  std::sort(n.begin(), n.end());
  const double p = 17.0 / 648025.0;
  double distance = 0.0;
  for (std::size_t i = 0; i < kRuns; ++i) {
    // 1 - (1 - p)^n, written with log1p and expm1 so that no digits are lost to a p of about
    // 0.000026. At n = 38,119, the mean, it gives about 0.632.
    const double law = -std::expm1(n[i] * std::log1p(-p));
    // The empirical distribution jumps from i / 300 to (i + 1) / 300 at the i-th sorted value, and
    // the widest gap may lie on either side of the jump, so both are compared with the law.
    const double below = static_cast<double>(i) / kRuns, at = static_cast<double>(i + 1) / kRuns;
    distance = std::max({distance, std::abs(at - law), std::abs(law - below)});
  }
  EXPECT_LT(distance, 1.628 / std::sqrt(static_cast<double>(kRuns))) << distance;
}

// The budget of a random search is counted in evaluations and equals what the genetic algorithm
// would spend under the same generation limit: 10 * (9 + 1) = 100.
TEST(RandomSearch, StopsUnsolvedAtTheBudgetOfTheGeneticAlgorithm) {
  LabSettings settings;
  settings.max_generations = 9;  // a hundred evaluations
  std::size_t unsolved = 0;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const SeededRun run = random_search(seed, settings);
    EXPECT_LE(run.evaluations, 100u);
    if (!run.solved) {
      ++unsolved;
      EXPECT_EQ(run.evaluations, 100u);
    }
  }
  // A search of 100 evaluations succeeds with chance of about 100 * 17 / 648025 = 0.26%, so among
  // 20 seeds one lucky hit is tolerated and two are not.
  EXPECT_GE(unsolved, 19u);
}

TEST(Summarize, OrderStatistics) {
  struct Row {
    std::vector<double> values;
    // True marks a run that stopped at its budget unsolved: its value is only a lower bound of
    // what the run would have needed.
    std::vector<bool> censored;
    double min, median, mean, p90, max;
    bool median_censored, mean_censored;
  };
  // clang-format off
  const Row rows[] = {
      // values                           censored          min median mean  p90 max
      {{4},                               {0},                4,   4,   4,    4,  4, false, false},
      {{4, 1, 3, 2},                      {0, 0, 0, 0},       1, 2.5, 2.5,    4,  4, false, false},
      {{5, 1, 3},                         {0, 0, 0},          1,   3,   3,    5,  5, false, false},
      {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1},   std::vector<bool>(10), 1, 5.5, 5.5, 9, 10, false, false},
      // An unsolved run at the budget ranks last and makes the mean a bound.
      {{7, 7, 1, 2},                      {1, 0, 0, 0},       1, 4.5, 4.25,   7,  7, false, true},
      {{9, 9, 9, 1},                      {1, 1, 1, 0},       1,   9,   7,    9,  9, true,  true},
  };
  // clang-format on
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    const Row& e = rows[r];
    const Summary s = summarize(e.values, e.censored);
    // Compared exactly, since the expected results of these small samples are representable as
    // doubles without rounding.
    EXPECT_EQ(s.min.value, e.min) << "row " << r;
    EXPECT_EQ(s.median.value, e.median) << "row " << r;
    EXPECT_EQ(s.mean.value, e.mean) << "row " << r;
    // The 90th percentile is a member of the sample, not an interpolation: of 10 values the 9th,
    // and of 3 or 4 values the last.
    EXPECT_EQ(s.p90.value, e.p90) << "row " << r;
    EXPECT_EQ(s.max.value, e.max) << "row " << r;
    // The median is a bound only when a censored run enters it. For {1, 2, 7, 7*}, with the star
    // marking the censored run, the middle pair is 2 and the solved 7, so 4.5 is exact; for {1,
    // 9*, 9*, 9*} the middle pair is censored.
    EXPECT_EQ(s.median.censored, e.median_censored) << "row " << r;
    EXPECT_EQ(s.mean.censored, e.mean_censored) << "row " << r;
    // One censored run is enough to make the mean a lower bound, and then no interval is given for
    // it.
    EXPECT_EQ(s.has_mean_interval, !e.mean_censored) << "row " << r;
  }
  // An empty sample is accepted and reported through its count.
  EXPECT_EQ(summarize({}).count, 0u);
}

// The interval runs from the l-th smallest to the l-th largest value, with l as large as the
// coverage allows.
TEST(Summarize, MedianIntervalFromBinomialOrderStatistics) {
  // Ranks l and n + 1 - l from the binomial law with p = 1/2 (tables of the
  // sign test): coverage at least 95%.
  struct Row {
    std::size_t n, l;
  };
  // Rank 0 means that no interval exists. With n = 5 even the whole range misses the median with
  // chance 2 / 32 = 6.25%, above the 5% allowed; with n = 6 it is 2 / 64 = 3.1%, so rank 1 is the
  // first to serve.
  const Row rows[] = {{5, 0}, {6, 1}, {10, 2}, {20, 6}, {100, 40}, {1000, 469}};
  for (const Row& row : rows) EXPECT_EQ(median_interval_rank(row.n), row.l) << "n " << row.n;

  std::vector<double> values;
  // Pushed in descending order, so the summary has to sort. Each value equals its rank, which
  // makes the ends of the interval readable as ranks: 40 and 100 + 1 - 40 = 61.
  for (int i = 100; i >= 1; --i) values.push_back(i);
  const Summary s = summarize(values);
  ASSERT_TRUE(s.has_median_interval);
  EXPECT_EQ(s.median_low.value, 40);
  EXPECT_EQ(s.median_high.value, 61);
}

TEST(Summarize, HandWorkedSamples) {
  struct Row {
    const char* name;
    std::vector<double> values;
    double median;
    bool has_interval;
    double low, high;  // the median's interval, when there is one
  };
  std::vector<double> hundred_and_one;
  // The values 100 down to 0: the value at rank r is r - 1, so ranks 41 and 61 hold 40 and 60.
  for (int i = 0; i <= 100; ++i) hundred_and_one.push_back(100 - i);
  // clang-format off
  const Row rows[] = {
      // name         values                         median  interval  low high
      {"one",         {7},                             7,    false,    0,  0},
      {"two",         {9, 2},                          5.5,  false,    0,  0},
      {"ties",        {3, 3, 3, 1, 3, 3, 8},           3,    true,     1,  8},
      // n = 101: P(B <= 40) = 0.0176 and P(B <= 41) = 0.0284, so ranks 41 and 61.
      {"hundred_one", hundred_and_one,                 50,   true,     40, 60},
  };
  // clang-format on
  for (const Row& row : rows) {
    const Summary s = summarize(row.values);
    EXPECT_EQ(s.median.value, row.median) << row.name;
    EXPECT_EQ(s.has_median_interval, row.has_interval) << row.name;
    // Rows without an interval carry zeros as fillers, which must not be compared.
    if (row.has_interval) {
      EXPECT_EQ(s.median_low.value, row.low) << row.name;
      EXPECT_EQ(s.median_high.value, row.high) << row.name;
    }
    EXPECT_TRUE(s.has_mean_interval) << row.name;
    // Not strict, because a sample of one value has an interval of zero width.
    EXPECT_LE(s.mean_low, s.mean.value) << row.name;
    EXPECT_GE(s.mean_high, s.mean.value) << row.name;
  }
  // A sample of one value has no spread to resample.
  const Summary one = summarize({7});
  EXPECT_EQ(one.mean_low, 7);
  EXPECT_EQ(one.mean_high, 7);
}

TEST(Summarize, BootstrapIntervalIsRepeatableAndHoldsTheMean) {
  std::vector<double> values;
  std::srand(5);
  // The generator only supplies data here: 300 whole numbers from 0 to 999, spread nearly evenly,
  // with a standard deviation of about 289.
  for (int i = 0; i < 300; ++i) values.push_back(std::rand() % 1000);
  const Summary a = summarize(values);
  const Summary b = summarize(values);
  // The second call must resample exactly as the first did, so the interval may not depend on any
  // state that the first call left behind.
  EXPECT_EQ(a.mean_low, b.mean_low);
  EXPECT_EQ(a.mean_high, b.mean_high);
  EXPECT_LT(a.mean_low, a.mean.value);
  EXPECT_GT(a.mean_high, a.mean.value);
  // About 1.96 standard errors each side: 289 / sqrt(300) * 1.96 = 33.
  EXPECT_NEAR(a.mean_high - a.mean_low, 2 * 33, 12);
}

// Whichever worker computes an item, its result must land at the index of that item.
TEST(Workers, ResultsInItemOrderForAnyNumberOfWorkers) {
  // Gives a different value for each index, so results stored in the wrong place cannot go
  // unnoticed.
  auto item = [](std::size_t i) { return static_cast<unsigned>(i * i + 7); };
  // From a single worker up to 40, which is more workers than the 37 items.
  for (const unsigned jobs : {1u, 2u, 3u, 8u, 40u}) {
    std::size_t last = 0;
    // The items are computed in the workers, but the progress callback runs in this process;
    // otherwise its write to last would be lost. Its final report must be the full count.
    const Result<std::vector<unsigned>> computed = run_in_workers<unsigned>(
        37, jobs, item, [&](std::size_t done) { last = done; }, item_name);
    ASSERT_TRUE(computed) << computed.error();
    const std::vector<unsigned>& results = computed.value();
    ASSERT_EQ(results.size(), 37u);
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], item(i));
    EXPECT_EQ(last, 37u);
  }
}

TEST(Workers, AWorkerThatDiesFailsTheWorkAndNamesWhatItHeld) {
  // Items go to whichever worker answers first, so the dying worker holds
  // item 14 first and at most one other item, which need not be 15.
  const Result<std::vector<unsigned>> computed = run_in_workers<unsigned>(
      30, 3,
      [](std::size_t i) {
        // SIGKILL cannot be caught, so the process ends without a chance to report anything. Items
        // must therefore run outside the test's own process, and the parent has to notice the
        // death by itself.
        if (i == 14) std::raise(SIGKILL);  // in the worker that takes item 14
        return static_cast<unsigned>(i);
      },
      [](std::size_t) {}, item_name);
  ASSERT_FALSE(computed);
  const std::string& message = computed.error();
  // Finding the text at position 0 means that the message begins with it.
  EXPECT_EQ(message.rfind("a worker failed on item 14", 0), 0u) << message;
  std::size_t held = 0;
  // Counts the items the message names by looking for the word followed by a space; each search
  // resumes one character past the last hit.
  for (std::size_t at = message.find("item "); at != std::string::npos;
       at = message.find("item ", at + 1))
    ++held;
  EXPECT_LE(held, 2u) << message;
  EXPECT_NE(message.find(": killed by signal 9"), std::string::npos) << message;
}

TEST(Workers, WorkersThatCannotStartBlameNoItems) {
  // With no file descriptor left for a pipe, no worker starts: the failure
  // is the system's, not that of any item.
  const int lowest_free = dup(0);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without privileges.
  low.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const Result<std::vector<unsigned>> computed = run_in_workers<unsigned>(
      10, 4, [](std::size_t i) { return static_cast<unsigned>(i); }, [](std::size_t) {}, item_name);
  // Restored before anything is asserted about the result: a failing ASSERT leaves the test at
  // once and would pass the lowered limit on to the tests that follow.
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
  ASSERT_FALSE(computed);
  EXPECT_EQ(computed.error(), "cannot start workers: Too many open files");
}

// Why the parsed options' runs could not end, or "".
std::string refused(const LabOptions& options) {
  // A second check after parsing: options can be well formed and still describe runs that could
  // never reach their target.
  const Status can = check_runs_can_end(options);
  return can ? "" : can.error();
}

// Puts the program name in front, as a real argument list has it, so the tests list only the words
// after it. The vector is taken by value because it is changed here.
Result<LabOptions> parse(std::vector<const char*> words) {
  words.insert(words.begin(), "ga_ik_lab");
  return parse_lab_arguments(static_cast<int>(words.size()), words.data());
}

TEST(LabArguments, GoodCommandLines) {
  // A seed above 2147483647 shows that the full unsigned range is read; the last option uses the
  // form with an equals sign.
  const Result<LabOptions> runs =
      parse({"runs", "--count", "25", "--seed", "4000000000", "--jobs=3"});
  ASSERT_TRUE(runs) << runs.error();
  EXPECT_EQ(runs.value().command, Command::runs);
  EXPECT_EQ(runs.value().count, 25u);
  EXPECT_EQ(runs.value().seed, 4000000000u);
  EXPECT_EQ(runs.value().jobs, 3u);

  // After an equals sign a value may begin with dashes, which is refused when it stands as a
  // separate word. A lone dash is a value, not an option.
  const Result<LabOptions> trace = parse({"trace", "--csv=--odd.csv", "--svg", "-"});
  ASSERT_TRUE(trace) << trace.error();
  EXPECT_EQ(trace.value().command, Command::trace);
  EXPECT_EQ(trace.value().count, 1u);
  EXPECT_EQ(trace.value().seed, 1u);
  EXPECT_EQ(trace.value().csv, "--odd.csv");
  EXPECT_EQ(trace.value().svg, "-");

  const Result<LabOptions> compare = parse({"compare"});
  ASSERT_TRUE(compare);
  EXPECT_EQ(compare.value().count, 100u);
  EXPECT_EQ(compare.value().jobs, online_cores());
  const LabSettings defaults;
  // The lab's defaults are turned into breeding parameters and must equal those of ga_ik, or
  // default lab runs would no longer reproduce it.
  EXPECT_EQ(breeding_of(compare.value().settings).tail_draw, kGaIkBreeding.tail_draw);
  EXPECT_EQ(breeding_of(compare.value().settings).flip.bound, kGaIkBreeding.flip.bound);
  EXPECT_EQ(compare.value().settings.max_generations, defaults.max_generations);

  // Sets each setting to something other than its default. The target starts with a minus sign and
  // must still be read as a value.
  const Result<LabOptions> set =
      parse({"runs", "--target", "-2.5,1", "--links", "4,3", "--mutation", "1/3", "--tail", "0",
             "--no-elitism", "--stop", "0.1", "--max-generations", "50"});
  ASSERT_TRUE(set) << set.error();
  const LabSettings& s = set.value().settings;
  EXPECT_EQ(s.arm.target_x, -2.5);
  EXPECT_EQ(s.arm.link2, 3.0);
  EXPECT_EQ(s.mutation_k, 1u);
  EXPECT_EQ(s.mutation_d, 3u);
  EXPECT_EQ(s.tail, 0u);
  EXPECT_FALSE(s.elitism);
  EXPECT_EQ(s.stop, 0.1);
  EXPECT_EQ(s.max_generations, 50);

  // Pairs already contain a comma, so the values of a target sweep are separated by semicolons.
  // Each value keeps its text as typed and a complete set of settings, made of the shared options
  // with the varied one replaced.
  const Result<LabOptions> sweep = parse({"sweep", "--vary", "target=2,3;6,1", "--tail", "3"});
  ASSERT_TRUE(sweep) << sweep.error();
  ASSERT_EQ(sweep.value().values.size(), 2u);
  EXPECT_EQ(sweep.value().values[1].text, "6,1");
  EXPECT_EQ(sweep.value().values[1].settings.arm.target_x, 6.0);
  EXPECT_EQ(sweep.value().values[1].settings.tail, 3u) << "the other settings stay";

  for (const auto& words :
       {std::vector<const char*>{"--help"}, {"runs", "--help"}, {"-h"}, {"sweep", "--help"}}) {
    // Help wins over a missing requirement: sweep alone is an error for lack of --vary, but sweep
    // with --help is not.
    const Result<LabOptions> help = parse(words);
    EXPECT_TRUE(help) << help.error();
    EXPECT_EQ(help.value().command, Command::help);
  }
  EXPECT_EQ(parse({"--version"}).value().command, Command::version);
}

TEST(LabArguments, BadCommandLinesSayWhyOnOneLine) {
  struct Row {
    std::vector<const char*> words;
    const char* error;  // a part of the message
  };
  // clang-format off
  const Row rows[] = {
      {{},                                           "missing command"},
      {{"walk"},                                     "unknown command 'walk'"},
      {{"runs", "--verbose"},                        "unknown option '--verbose'"},
      {{"runs", "stray"},                            "unexpected argument 'stray'"},
      {{"trace", "--count", "3"},                    "--count is not one of trace's"},
      {{"runs", "--count"},                          "--count needs a value"},
      // A following option is never taken as the value.
      {{"runs", "--svg", "--count", "--count", "1"}, "--svg needs a value"},
      {{"runs", "--count", "0", "--count", "1"},     "--count given twice"},
      {{"runs", "--no-elitism", "--no-elitism"},     "--no-elitism given twice"},
      {{"runs", "--no-elitism=yes"},                 "takes no value"},
      // Help is help only as an option: a bad value before it still fails.
      {{"runs", "--count", "abc", "--help"},         "whole number, not 'abc'"},
      {{"runs", "--csv", "--help"},                  "--csv needs a value"},
      {{"--help", "runs"},                           "unexpected argument 'runs'"},
      {{"runs", "--count", "-5"},                    "whole number, not '-5'"},
      {{"runs", "--count", "+5"},                    "whole number"},
      {{"runs", "--count", "0x10"},                  "whole number"},
      {{"runs", "--count", ""},                      "whole number, not ''"},
      {{"runs", "--count", "0"},                     "--count must be from 1 to 100000"},
      {{"runs", "--count", "100001"},                "--count must be from 1 to 100000"},
      {{"compare", "--count", "10001"},              "--count must be from 1 to 10000"},
      {{"runs", "--count", "99999999999999999999"},  "whole number"},
      {{"trace", "--seed", "4294967296"},            "--seed must be at most 4294967295"},
      {{"runs", "--seed", "4294967295", "--count", "2"}, "run past 4294967295"},
      {{"runs", "--jobs", "0"},                      "--jobs must be from 1 to 256"},
      {{"trace", "--svg", ""},                       "needs a file name"},
      {{"trace", "--csv", "same", "--svg", "same"},  "same file"},
      {{"trace", "--csv", "same", "--svg", "./same"}, "same file"},
      {{"trace", "--csv", "-", "--svg", "-"},        "both go to standard output"},
      {{"trace", "--html", "a", "--csv", "./a"},     "--csv and --html name the same file"},
      {{"runs", "--html", "a.html"},                 "--html is not one of runs's"},
      // Arguments are quoted, with control characters escaped.
      {{"walk\nthis\x1b[2J"},                        "'walk\\nthis\\x1b[2J'"},
      {{"runs", "--count", "it's"},                  "'it\\'s'"},
      // Settings.
      {{"runs", "--target", "2"},                    "--target needs two finite numbers"},
      {{"runs", "--target", "nan,1"},                "--target needs two finite numbers"},
      {{"runs", "--target", "inf,1"},                "--target needs two finite numbers"},
      {{"runs", "--links", "5,0"},                   "--links needs two lengths"},
      {{"runs", "--links", "5,-4"},                  "--links needs two lengths"},
      {{"runs", "--mutation", "0.02"},               "--mutation needs K/D"},
      {{"runs", "--mutation", "3/2"},                "--mutation needs K/D"},
      {{"runs", "--mutation", "1/0"},                "--mutation needs K/D"},
      {{"runs", "--mutation", "1/65537"},            "--mutation needs K/D"},
      {{"runs", "--tail", "11"},                     "--tail needs a whole number from 0 to 10"},
      {{"runs", "--stop", "0"},                      "--stop needs a finite number above 0"},
      {{"runs", "--stop", "-1"},                     "--stop needs a finite number above 0"},
      {{"runs", "--max-generations", "0"},           "--max-generations needs a whole number"},
      {{"runs", "--target", "10,0"},
       "target (10, 0) is out of reach: the tip reaches distances 1 to 9 from the base"},
      {{"runs", "--target", "0.5,0"},                "target (0.5, 0) is out of reach"},
      {{"runs", "--stop", "0.004"},                  "nearest is 0.00477"},
      {{"sweep"},                                    "sweep needs --vary"},
      {{"sweep", "--vary", "speed=1,2"},             "--vary needs NAME=V1,V2"},
      {{"sweep", "--vary", "tail=1,12"},             "--vary tail: --tail needs a whole number"},
      {{"sweep", "--vary", "tail=1,1"},              "names '1' twice"},
      {{"sweep", "--vary", "tail=1,2", "--tail", "3"}, "--vary tail and --tail both set tail"},
      {{"sweep", "--vary", "target=2,3;10,0"},       "with target '10,0': target (10, 0) is out"},
      {{"sweep", "--vary", "tail=1,2", "--count", "50001"}, "--count times the 2 values"},
  };
  // clang-format on
  for (const Row& row : rows) {
    const Result<LabOptions> parsed = parse(row.words);
    // A row may fail at either stage: the parser may reject the words, or the parsed options may
    // describe runs that cannot end. If neither objects the text is empty and the search below
    // fails, so an accepted row shows up as a failure.
    const std::string error = parsed ? refused(parsed.value()) : parsed.error();
    EXPECT_NE(error.find(row.error), std::string::npos) << row.error << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // Arguments are quoted back to the user, so a raw escape character in one could otherwise
    // drive the terminal.
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
  }
}

// The same stopping distance is refused in the table above, where no generation limit is given. An
// explicit limit makes it acceptable, and so does a sweep that varies the limit.
TEST(LabArguments, UnreachableGridTargetRunsWhenTheGenerationsAreBounded) {
  for (const auto& words :
       {std::vector<const char*>{"runs", "--stop", "0.004", "--max-generations", "10"},
        {"sweep", "--vary", "max-generations=10,20", "--stop", "0.004"}}) {
    const Result<LabOptions> parsed = parse(words);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(refused(parsed.value()), "");
  }
}

TEST(LabArguments, HelpGivesEveryOptionItsDefaultAndLimitsInEightyColumns) {
  const std::string usage = lab_usage();
  for (const char* part :
       {"--count N",           "default 100",     "--seed S",    "--jobs J",
        "--vary NAME",         "--csv FILE",      "--svg FILE",  "--target X,Y",
        "default 2,3",         "--links L1,L2",   "default 5,4", "--mutation K/D",
        "default 2/100",       "1 <= D <= 65536", "--tail N",    "0 to 10",
        "default 5",           "--no-elitism",    "--stop D",    "default 0.05",
        "--max-generations G", "default 1000000", "--version",   "ten\nchromosomes"})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  // Measures each line without its newline. The scan relies on the text ending with a newline, as
  // the search for the next one has to succeed on the last line too.
  std::size_t start = 0;
  while (start < usage.size()) {
    const std::size_t end = usage.find('\n', start);
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    start = end + 1;
  }
}

TEST(Svg, TextIsEscapedForXml) {
  EXPECT_EQ(xml_escape("a < b & \"c\" > 'd'"), "a &lt; b &amp; &quot;c&quot; &gt; &apos;d&apos;");
  Svg svg{100, 50, ""};
  // The text is passed in raw, so the escaping has to happen inside svg_text. The two checks below
  // show that no tag got through and that the closing tag is the end of the document: its six
  // characters and one more after them make 7.
  svg_text(svg, 1, 2, "</svg><script>");
  const std::string document = svg_document(svg);
  EXPECT_EQ(document.find("<script>"), std::string::npos);
  EXPECT_EQ(document.rfind("</svg>"), document.size() - 7);
}

}  // namespace
