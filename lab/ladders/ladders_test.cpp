#include "lab/ladders/ladders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "lab/ladders/internal/sort_floats.h"

namespace {

using namespace ga_ik;
using namespace ga_ik::lab;

TEST(Ladders, MarksReadTheBestSoFarAtEveryRung) {
  const Ladders ladders{{1.0, 0.5, 0.05}, {5, 10, 30, 100}};
  // Solved at 40 evaluations; its best holds past its end.
  const SeededRun solved{.seed = 1,
                         .generations = 3,
                         .evaluations = 40,
                         .draws = 800,
                         .distinct = 30,
                         .best = {0, 0, 0.04f},
                         .solved = true};
  const std::vector<Improvement> solving = {{10, 2.0f}, {20, 0.8f}, {40, 0.04f}};
  // Unsolved at 30: unknown past its end. A best of exactly 0.5 reaches
  // the target 0.5 (the float nearest 0.05 lies above the stop 0.05).
  const SeededRun unsolved{.seed = 2,
                           .generations = 2,
                           .evaluations = 30,
                           .draws = 600,
                           .distinct = 30,
                           .best = {0, 0, 0.5f}};
  const std::vector<Improvement> stalling = {{10, 0.7f}, {20, 0.6f}, {25, 0.5f}};
  for (const bool reversed : {false, true}) {
    LadderMarks marks = no_marks(ladders);
    for (const auto& [run, given] : {std::pair{solved, solving}, std::pair{unsolved, stalling}}) {
      std::vector<Improvement> improvements = given;
      if (reversed) std::reverse(improvements.begin(), improvements.end());
      mark_run(marks, ladders, run, improvements);
    }
    ASSERT_EQ(marks.count, 2u);
    EXPECT_EQ(marks.reached, (std::vector<std::uint32_t>{20, 40, 40, 10, 25, 0}));
    const float none = NAN;
    const std::vector<float> best = {none, 2.0f, 0.8f, 0.04f, none, 0.7f, 0.5f, none};
    for (std::size_t i = 0; i < best.size(); ++i) {
      if (std::isnan(best[i]))
        EXPECT_TRUE(std::isnan(marks.best[i])) << i;
      else
        EXPECT_EQ(marks.best[i], best[i]) << i;
    }
    EXPECT_EQ(solved_after(marks, 3, 0.05), 1u);
    EXPECT_FALSE(bests_after(marks, 3));  // the unsolved run's is unknown
    EXPECT_EQ(*bests_after(marks, 2), (std::vector<double>{static_cast<double>(0.8f), 0.5}));
    const std::vector<Observation> to_stop = reached_observations({solved, unsolved}, marks, 2);
    EXPECT_EQ(to_stop[0].value, 40);
    EXPECT_FALSE(to_stop[0].censored);
    EXPECT_EQ(to_stop[1].value, 30);  // censored at its end
    EXPECT_TRUE(to_stop[1].censored);
  }
}

TEST(Ladders, MarksPastThirtyTwoBitsWidenAndKeepTheRunsBefore) {
  const Ladders ladders{{1.0, 0.05}, {10}};
  const SeededRun run{.seed = 1,
                      .generations = 3,
                      .evaluations = 1ull << 33,
                      .draws = 800,
                      .distinct = 30,
                      .best = {0, 0, 0.04f},
                      .solved = true};
  LadderMarks marks = no_marks(ladders);
  // The first run's marks fit in 32 bits, the last's second does not: the
  // widest mark that fits stays narrow, and the marks before survive.
  const std::uint64_t widest = UINT32_MAX, past = widest + 1;
  mark_run(marks, ladders, run, std::vector<Improvement>{{7, 0.5f}, {widest, 0.04f}});
  EXPECT_TRUE(marks.wide_reached.empty());
  mark_run(marks, ladders, run, std::vector<Improvement>{{9, 0.5f}, {past, 0.04f}});
  EXPECT_TRUE(marks.reached.empty());
  start_runs(marks, 1);
  const std::vector<std::uint64_t> expected = {7, widest, 9, past, 0, 0};
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(reached_at(marks, i / 2, i % 2), expected[i]) << i;
}

TEST(Ladders, RecordingImprovementsChangesNoRunAndFollowsTheBestSoFar) {
  LabSettings plain, without_elitism, restarting;
  without_elitism.elitism = false;
  without_elitism.max_generations = 300;
  restarting.restart = 20;
  restarting.max_generations = 200;
  for (const LabSettings& settings : {plain, without_elitism, restarting}) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
      for (const Search search : {Search::genetic, Search::random}) {
        const Job job{&settings, seed, search};
        std::vector<Improvement> improvements;
        SeededRun recorded = run_job(job, improvements), bare = run_job(job);
        recorded.seconds = bare.seconds = 0;
        EXPECT_EQ(std::memcmp(&recorded, &bare, sizeof bare), 0) << seed;
        ASSERT_FALSE(improvements.empty());
        // The first population, or random search's first evaluation.
        EXPECT_EQ(improvements.front().evaluations, search == Search::genetic ? 10u : 1u);
        for (std::size_t i = 1; i < improvements.size(); ++i) {
          EXPECT_GT(improvements[i].evaluations, improvements[i - 1].evaluations) << seed;
          EXPECT_LT(improvements[i].best, improvements[i - 1].best) << seed;
        }
        EXPECT_LE(improvements.back().evaluations, bare.evaluations);
        // The last population's best is the best so far when it solved;
        // else a fresh start or a population without its elite may have
        // lost it.
        if (bare.solved || (search == Search::genetic && &settings == &plain) ||
            search == Search::random)
          EXPECT_EQ(improvements.back().best, bare.best.fitness) << seed;
        else
          EXPECT_LE(improvements.back().best, bare.best.fitness) << seed;
      }
    }
  }
}

TEST(Ladders, DefaultsAndRandomSearchsExactLaw) {
  EXPECT_EQ(default_targets(LabSettings{}), (std::vector<double>{2, 1, 0.5, 0.2, 0.1, 0.05}));
  // Several settings: from the highest median best (four members' is
  // above ten's) down to the highest stop, which every one can reach.
  LabSettings few, loose;
  few.population = 4;
  loose.stop = 5;
  const LabSettings pair[] = {LabSettings{}, few};
  EXPECT_GT(random_best_quantile(kGaIkArm, 4, 0.5), random_best_quantile(kGaIkArm, 10, 0.5));
  EXPECT_EQ(default_targets(pair), default_targets(few));
  const LabSettings stops[] = {LabSettings{}, loose};
  EXPECT_EQ(default_targets(stops), (std::vector<double>{5}));
  EXPECT_EQ(default_budgets(1010),
            (std::vector<std::uint64_t>{10, 20, 50, 100, 200, 500, 1000, 1010}));
  EXPECT_EQ(default_budgets(1000), (std::vector<std::uint64_t>{10, 20, 50, 100, 200, 500, 1000}));
  EXPECT_EQ(default_budgets(10), (std::vector<std::uint64_t>{10}));
  // The grid's own counts: 17 pairs within 0.05 of ga_ik's target.
  for (const double target : {0.05, 0.1, 1.0}) {
    const GridResult grid = exhaustive_grid(kGaIkArm, target);
    EXPECT_EQ(reaching_share(kGaIkArm, target) * static_cast<double>(grid.pairs),
              static_cast<double>(grid.within))
        << target;
  }
  EXPECT_EQ(reaching_share(kGaIkArm, 0.05) * 648025, 17);
  // One evaluation's median is the median error; the best of a great many
  // is the nearest pair.
  EXPECT_EQ(random_best_quantile(kGaIkArm, 1, 0.5), error_quantile(kGaIkArm, 0.5));
  EXPECT_EQ(random_best_quantile(kGaIkArm, 100000000, 0.5), exhaustive_grid(kGaIkArm).best_error);
  const ErrorRange range = random_median_range(kGaIkArm, 1000, 300);
  EXPECT_LT(range.low, random_best_quantile(kGaIkArm, 1000, 0.5));
  EXPECT_GT(range.high, random_best_quantile(kGaIkArm, 1000, 0.5));
  // No evaluation reaches nothing; past the expectation most targets are.
  const std::vector<double> targets = {1.0, 0.05};
  EXPECT_EQ(random_reached_share(kGaIkArm, targets, 0), 0);
  EXPECT_NEAR(random_reached_share(kGaIkArm, targets, 648025.0 / 17),
              (1 + -std::expm1(648025.0 / 17 * std::log1p(-17.0 / 648025))) / 2, 1e-3);
}

}  // namespace

namespace {

// The grid's errors sorted by their bits are those std::sort gives, bit for
// bit, on ga_ik's arm and another; values it cannot order so (negative
// ones, -0) go to std::sort and still come out sorted.
TEST(Ladders, ErrorsSortedByTheirBitsAreThoseOfTheStandardSort) {
  for (const Arm& arm : {kGaIkArm, Arm{4.0, 3.0, 6.0, -2.0}}) {
    std::vector<float> bits = grid_errors(arm), standard = bits;
    internal::sort_floats(bits);
    std::sort(standard.begin(), standard.end());
    ASSERT_EQ(bits.size(), 648025u);
    EXPECT_EQ(std::memcmp(bits.data(), standard.data(), bits.size() * sizeof(float)), 0);
  }
  std::vector<float> small = {3.0f, 0.0f, 1e-40f, INFINITY, 2.5f, 1e-40f, 0.0f, 7.0f};
  internal::sort_floats(small);
  EXPECT_EQ(small, (std::vector<float>{0.0f, 0.0f, 1e-40f, 1e-40f, 2.5f, 3.0f, 7.0f, INFINITY}));
  std::vector<float> signed_values = {2.0f, -0.0f, -3.0f, 1.0f, 0.0f};
  internal::sort_floats(signed_values);
  EXPECT_TRUE(std::is_sorted(signed_values.begin(), signed_values.end()));
  EXPECT_EQ(signed_values.front(), -3.0f);
}

}  // namespace
