#include "lab/ioh/ioh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ga_ik::lab {
namespace {

SeededRun run_of(unsigned seed, std::uint64_t evaluations, bool solved) {
  SeededRun run{};
  run.seed = seed;
  run.evaluations = evaluations;
  run.solved = solved;
  return run;
}

// Two solved runs (100 and 300 evaluations), one stuck at 50 and one
// unsolved at its budget of 1,000. The lab charges each its own: (100 +
// 300 + 50 + 1000) / 2 = 725. The analyser charges both unsolved ones the
// most of any run, 1,000: (100 + 300 + 1000 + 1000) / 2 = 1,200.
TEST(IohErts, ChargeUnsolvedRunsTheirOwnOrTheMostOfAny) {
  const std::vector<SeededRun> runs = {run_of(1, 100, true), run_of(2, 300, true),
                                       run_of(3, 50, false), run_of(4, 1000, false)};
  const IohErts erts = ioh_erts(runs);
  EXPECT_EQ(erts.lab, 725.0);
  EXPECT_EQ(erts.analyzer, 1200.0);
  EXPECT_EQ(erts.most, 1000u);
  // Every run at the budget: the two agree.
  const IohErts same = ioh_erts({run_of(1, 100, true), run_of(2, 1000, false)});
  EXPECT_EQ(same.lab, same.analyzer);
  EXPECT_TRUE(std::isinf(ioh_erts({run_of(1, 10, false)}).analyzer));
}

// A run's block: its head, its improvements, and a last line at its last
// evaluation only where it ended after its last improvement.
TEST(IohDat, RunBlockEndsAtTheRunsLastEvaluation) {
  const std::vector<Improvement> improvements = {{10, 2.5f}, {40, 0.75f}};
  struct Row {
    std::uint64_t evaluations;
    bool solved;
    const char* block;
  };
  const Row rows[] = {
      {40, true, "evaluations raw_y\n10 2.5\n40 0.75\n"},            // solved at its last
      {40, false, "evaluations raw_y\n10 2.5\n40 0.75\n"},           // fell at its last
      {90, false, "evaluations raw_y\n10 2.5\n40 0.75\n90 0.75\n"},  // unsolved later
  };
  for (const Row& row : rows) {
    std::string dat;
    append_ioh_run(dat, run_of(1, row.evaluations, row.solved), improvements);
    EXPECT_EQ(dat, row.block) << "evaluations " << row.evaluations;
  }
}

// Names the analyser tells data sets apart by: a sweep's every value, its
// default too; the arm as the function.
TEST(IohSets, NameEachSearchAndValue) {
  Study study;
  study.kind = StudyKind::sweep;
  study.first_seed = 1;
  study.count = 1;
  study.vary = "population";
  LabSettings twenty;
  twenty.population = 20;
  LabSettings other_arm;
  other_arm.elitism = false;
  other_arm.arm.target_x = 1.5;
  study.values = {{"10", LabSettings{}, {}, {}}, {"20", twenty, {}, {}}, {"x", other_arm, {}, {}}};
  study.kept.resize(3);
  const std::vector<IohSet> sets = ioh_sets(study);
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0].algorithm, "GA mutation 2/100 tail 5 elitism population 10");
  EXPECT_EQ(sets[1].algorithm, "GA mutation 2/100 tail 5 elitism population 20");
  EXPECT_EQ(sets[2].algorithm, "GA mutation 2/100 tail 5 no elitism population 10");
  EXPECT_EQ(ioh_json_path(sets[0]), "1_population_10/IOHprofiler_f1_target_2_3_links_5_4.json");
  EXPECT_EQ(ioh_dat_path(sets[1]),
            "2_population_20/data_f1_target_2_3_links_5_4/IOHprofiler_f1_DIM2.dat");
  EXPECT_EQ(ioh_json_path(sets[2]), "3_population_x/IOHprofiler_f2_target_1.5_3_links_5_4.json");
}

}  // namespace
}  // namespace ga_ik::lab
