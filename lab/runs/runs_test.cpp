#include "lab/runs/runs.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "fitness/fitness.h"
#include "lab/machine/machine.h"
#include "lab/runs/rand_calls.h"
#include "lab/workers/pool.h"
#include "solver/solver.h"

namespace {

using namespace ga_ik;
using namespace ga_ik::lab;

// The number of std::rand values drawn since std::srand(seed), found by
// replaying the generator until its next three values are the three it gives
// now (which it then stands after, as before the replay).
// It counts apart from the lab's own count, which the tests check against it.
std::uint64_t draws_since(unsigned seed) {
  const int probe[3] = {std::rand(), std::rand(), std::rand()};
  std::srand(seed);
  int window[3] = {std::rand(), std::rand(), std::rand()};
  std::uint64_t draws = 0;
  while (!(window[0] == probe[0] && window[1] == probe[1] && window[2] == probe[2])) {
    window[0] = window[1];
    window[1] = window[2];
    window[2] = std::rand();
    ++draws;
  }
  // The generator now stands right after the probe, as it did before.
  return draws;
}

// Items named as the failures show them.
std::string item_name(std::size_t i) { return "item " + std::to_string(i); }

TEST(LabRun, SameRunAsTheConsoleProgram) {
  // Default settings breed as ga_ik does; a generation limit above the run
  // changes nothing.
  LabSettings roomy;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    testing::internal::CaptureStdout();
    const SolvedRun solved = solve_seeded(seed);
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();

    const SeededRun run = run_ga(seed);
    EXPECT_TRUE(run.solved);
    EXPECT_EQ(run.generations, solved.generations) << "seed " << seed;
    EXPECT_EQ(run.best, best_pair_of(solved.population[solved.best])) << "seed " << seed;
    EXPECT_EQ(run.evaluations, 10u * (static_cast<unsigned>(solved.generations) + 1))
        << "seed " << seed;
    roomy.max_generations = solved.generations + 1;
    const SeededRun bounded = run_ga(seed, roomy);
    EXPECT_TRUE(bounded.solved);
    EXPECT_EQ(bounded.generations, run.generations) << "seed " << seed;
    EXPECT_EQ(bounded.best, run.best) << "seed " << seed;
  }
}

TEST(LabRun, GenerationLimitEndsTheRunUnsolved) {
  const SeededRun run = run_ga(2);  // 12,685 generations
  LabSettings short_runs;
  short_runs.max_generations = 100;
  const SeededRun cut = run_ga(2, short_runs);
  EXPECT_FALSE(cut.solved);
  EXPECT_EQ(cut.generations, 100);
  EXPECT_EQ(cut.evaluations, 1010u);
  EXPECT_LT(cut.draws, run.draws);
}

TEST(LabRun, EvaluationBudgetEndsTheRunBeforeAPopulationWouldPassIt) {
  // Seed 2 runs 12,685 generations unbounded. Ten evaluations a generation
  // and a fresh start after the 30th with a restart every 30 (which solves it
  // at 550).
  struct Case {
    std::uint64_t budget;
    int restart;
    int generations;
    std::uint64_t evaluations;
  };
  const Case cases[] = {
      {10, 0, 0, 10},       {19, 0, 0, 10},     {1000, 0, 99, 1000}, {1009, 0, 99, 1000},
      {1010, 0, 100, 1010}, {310, 30, 30, 310}, {325, 30, 30, 320},  {545, 30, 52, 540},
  };
  for (const Case& c : cases) {
    LabSettings settings;
    settings.max_evaluations = c.budget;
    settings.restart = c.restart;
    const SeededRun run = run_ga(2, settings);
    EXPECT_FALSE(run.solved) << c.budget;
    EXPECT_EQ(run.generations, c.generations) << c.budget;
    EXPECT_EQ(run.evaluations, c.evaluations) << c.budget;
    EXPECT_EQ(unsolved_evaluations(settings), c.evaluations) << c.budget;
    // The same run as one bounded by its generations, up to where it ends.
    LabSettings generations = settings;
    generations.max_evaluations = 0;
    generations.max_generations = c.generations;
    if (c.generations > 0 && c.evaluations == evaluations_after(c.generations, c.restart)) {
      const SeededRun same = run_ga(2, generations);
      EXPECT_EQ(run.best, same.best) << c.budget;
      EXPECT_EQ(run.draws, same.draws) << c.budget;
    }
    // Random search stops at the budget itself, as a search of one
    // evaluation at a time can.
    const SeededRun random = random_search(2, settings);
    EXPECT_EQ(random.evaluations, random.solved ? random.evaluations : c.budget) << c.budget;
    EXPECT_EQ(random_search_budget(settings), c.budget) << c.budget;
  }
}

TEST(LabRun, SettingsThatChangeTheDrawsChangeTheRuns) {
  struct Row {
    const char* name;
    const char* value;
  };
  const Row rows[] = {{"mutation", "3/100"}, {"tail", "3"}, {"target", "3,2"}, {"links", "4,5"}};
  for (const Row& row : rows) {
    LabSettings settings;
    const Status set = apply_setting(*find_setting(row.name), row.value, settings);
    ASSERT_TRUE(set) << set.error();
    int differ = 0;
    for (unsigned seed = 1; seed <= 10; ++seed) {
      const SeededRun changed = run_ga(seed, settings);
      const SeededRun plain = run_ga(seed);
      differ += changed.generations != plain.generations || !(changed.best == plain.best);
    }
    EXPECT_GE(differ, 8) << row.name << " " << row.value;
  }
}

TEST(LabRun, WithoutElitismTheBestFitnessCanRise) {
  // With elitism the best never rises (the trace test below); without it
  // the best member is bred away in some generation of most runs.
  LabSettings plain;
  plain.elitism = false;
  plain.max_generations = 2000;
  int rose = 0;
  for (unsigned seed = 1; seed <= 5; ++seed) {
    std::vector<TraceRow> rows;
    trace_ga(seed, rows, plain);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      if (rows[i].best > rows[i - 1].best) {
        ++rose;
        break;
      }
    }
  }
  EXPECT_GE(rose, 3);
}

TEST(LabRun, TraceRecordsEveryGenerationOfTheSameRun) {
  std::vector<TraceRow> rows;
  const SeededRun traced = trace_ga(3, rows);
  const SeededRun plain = run_ga(3);
  EXPECT_EQ(traced.best, plain.best);
  EXPECT_EQ(traced.draws, plain.draws);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(plain.generations) + 1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].generation, static_cast<int>(i));
    EXPECT_LE(rows[i].best, rows[i].worst);
    EXPECT_LE(static_cast<double>(rows[i].best), rows[i].mean);
    EXPECT_LE(rows[i].mean, static_cast<double>(rows[i].worst));
    EXPECT_LE(rows[i].std, static_cast<double>(rows[i].worst - rows[i].best));
    if (i > 0) {
      EXPECT_LE(rows[i].best, rows[i - 1].best) << "generation " << i;
    }
  }
  EXPECT_EQ(rows.back().best, plain.best.fitness);
  EXPECT_EQ(rows.back().theta1, angle_of(plain.best.first));
}

TEST(LabRun, DrawsAreTheRandCallsTheRunMade) {
  // Counted as they are made; replaying the generator from the seed to where
  // the run left it gives the same number, whatever the settings.
  const char* const settings[][2] = {{"tail", "5"},      {"restart", "7"},
                                     {"elitism", "off"}, {"mutation", "0/1"},
                                     {"stop", "9"},      {"max-generations", "40"}};
  for (const auto& [name, value] : settings) {
    LabSettings s;
    ASSERT_TRUE(apply_setting(*find_setting(name), value, s));
    if (s.mutation_k == 0 || !s.elitism) s.max_generations = 300;
    for (unsigned seed = 1; seed <= 40; ++seed) {
      const SeededRun ga = run_ga(seed, s);
      EXPECT_EQ(ga.draws, draws_since(seed)) << name << " " << value << " seed " << seed;
      if (seed > 10) continue;  // random search's runs are long
      const SeededRun random = random_search(seed, s);
      EXPECT_EQ(random.draws, draws_since(seed)) << name << " " << value << " seed " << seed;
    }
  }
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
  const Arm arms[] = {kGaIkArm, {3, 2, -1.5, 4}, {1, 1, 0.5, -1.2}};
  for (const Arm& arm : arms) {
    const ClosedForm exact = closed_form(arm);
    for (const ClosedFormPose& pose : exact.pose) {
      EXPECT_NEAR(pose.tip_x, arm.target_x, 1e-12);
      EXPECT_NEAR(pose.tip_y, arm.target_y, 1e-12);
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
    EXPECT_EQ(elbow_branch(exact.pose[0].theta2), 0);
    EXPECT_EQ(elbow_branch(exact.pose[1].theta2), 1);
  }
  const ClosedForm exact = closed_form();
  EXPECT_NEAR(exact.cos_theta2, -0.7, 1e-15);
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
  EXPECT_EQ(exhaustive_grid(kGaIkArm, 0.004).within, 0u);
  EXPECT_EQ(exhaustive_grid(kGaIkArm, 0.005).within, 1u);
  // A pair exactly at the stop distance reaches it.
  const double nearest = static_cast<double>(grid.best_error);
  EXPECT_EQ(exhaustive_grid(kGaIkArm, nearest).within, 1u);
  EXPECT_EQ(exhaustive_grid(kGaIkArm, std::nextafter(nearest, 0.0)).within, 0u);
}

TEST(GridCache, SearchesEachArmOnce) {
  GridCache cache;
  LabSettings settings;
  settings.stop = 0.004;  // the nearest pair lies at 0.00478
  EXPECT_FALSE(runs_can_end(settings, /*bounded=*/false, cache));
  for (const double stop : {0.0047776513, 0.005, 0.05, 1.0}) {
    settings.stop = stop;
    EXPECT_TRUE(runs_can_end(settings, /*bounded=*/false, cache)) << stop;
  }
  EXPECT_EQ(cache.entries.size(), 1u);
  settings.arm.target_x = 3;
  EXPECT_TRUE(runs_can_end(settings, /*bounded=*/false, cache));
  EXPECT_EQ(cache.entries.size(), 2u);
  EXPECT_EQ(nearest_error(cache, kGaIkArm), exhaustive_grid().best_error);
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
  const Result<std::vector<SeededRun>> searched = run_in_workers<SeededRun>(
      kRuns, online_cores(),
      [](std::size_t i) { return random_search(static_cast<unsigned>(i + 1)); }, [](std::size_t) {},
      item_name);
  ASSERT_TRUE(searched) << searched.error();
  const std::vector<SeededRun>& runs = searched.value();
  std::vector<double> n;
  for (const SeededRun& run : runs) n.push_back(static_cast<double>(run.evaluations));
  std::sort(n.begin(), n.end());
  const double p = 17.0 / 648025.0;
  double distance = 0.0;
  for (std::size_t i = 0; i < kRuns; ++i) {
    const double law = -std::expm1(n[i] * std::log1p(-p));
    const double below = static_cast<double>(i) / kRuns, at = static_cast<double>(i + 1) / kRuns;
    distance = std::max({distance, std::abs(at - law), std::abs(law - below)});
  }
  EXPECT_LT(distance, 1.628 / std::sqrt(static_cast<double>(kRuns))) << distance;
}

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
  EXPECT_GE(unsolved, 19u);
}

}  // namespace

namespace {

// The C library's own rand and srand, which the program's own stand before.
int (*const c_library_rand)() = reinterpret_cast<int (*)()>(dlsym(RTLD_NEXT, "rand"));
void (*const c_library_srand)(unsigned) = reinterpret_cast<void (*)(unsigned)>(dlsym(RTLD_NEXT,
                                                                                     "srand"));

// rand and srand, as every program that links the runs has them, give the
// C library's sequence: for seeds 0, 1, 2^31 - 1, 2^32 - 1 and others, over
// many blocks of values made ahead, with srand called again in the middle
// of one. Each call is counted.
TEST(RandCalls, DrawTheCLibrarysSequenceAndCountEveryValue) {
  // Counted across blocks and across an srand in the middle of one.
  for (const int draws : {1, 511, 512, 513, 3000}) {
    std::srand(9);
    const std::uint64_t before = ga_ik::lab::rand_calls();
    for (int n = 0; n < draws; ++n) std::rand();
    std::srand(10);
    EXPECT_EQ(ga_ik::lab::rand_calls() - before, static_cast<std::uint64_t>(draws));
    std::rand();
    EXPECT_EQ(ga_ik::lab::rand_calls() - before, static_cast<std::uint64_t>(draws) + 1);
  }
  ASSERT_TRUE(c_library_rand && c_library_srand);
  ASSERT_NE(reinterpret_cast<void*>(c_library_rand), reinterpret_cast<void*>(&rand));
  for (const unsigned seed : {0u, 1u, 2u, 12345u, 2147483647u, 2147483648u, 4294967295u}) {
    c_library_srand(seed);
    std::srand(seed);
    for (int n = 0; n < 1000000; ++n) {
      const int real = c_library_rand();
      if (std::rand() != real) FAIL() << "seed " << seed << ", value " << n;
    }
    // Seeded again within a block, the sequence starts afresh.
    for (int n = 0; n < 100; ++n) std::rand();
    c_library_srand(seed + 1);
    std::srand(seed + 1);
    for (int n = 0; n < 2000; ++n) ASSERT_EQ(std::rand(), c_library_rand()) << "reseeded, " << n;
  }
}

}  // namespace
