// ga_ik_lab's studies as a user runs them: their tables, their per-run CSV
// files and report, which reads those files back.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fitness/fitness.h"
#include "lab/settings/settings.h"
#include "testing/lab_process.h"

namespace {

// The rows of a table under its heading, as words, up to the next heading.
std::vector<std::vector<std::string>> rows_under(const std::string& out, const std::string& head) {
  std::vector<std::vector<std::string>> rows;
  const std::size_t at = out.find(head);
  if (at == std::string::npos) return rows;
  std::istringstream lines(out.substr(out.find('\n', at) + 1));
  std::string line;
  std::getline(lines, line);  // the columns' names
  while (std::getline(lines, line) && !line.empty() && line.find(':') == std::string::npos) {
    std::istringstream words(line);
    rows.emplace_back(std::istream_iterator<std::string>(words),
                      std::istream_iterator<std::string>());
  }
  return rows;
}

TEST(LabStudy, PerRunCsvHasAColumnForEveryFieldAndARowForEveryRun) {
  struct Case {
    const char* command;
    const char* header;
    std::size_t rows;
  };
  const char* run =
      "seed,solved,generations,evaluations,distinct,draws,seconds,theta1,theta2,fitness,branch,"
      "target_x,target_y,link1,link2,mutation,tail,elitism,stop,restart,max_generations,max_"
      "evaluations,population,slots,crossover,study_first_seed,study_count,study_parts";
  const Case cases[] = {
      {"runs --count 7 --seed 4", "", 7},
      {"compare --count 4 --seed 4", "search,", 8},
      {"sweep --count 3 --seed 4 --vary 'target=2,3;-1,4'", "setting,value,baseline,", 6},
      {"runs --count 6 --max-generations 20", "", 6},
  };
  for (const Case& c : cases) {
    const std::string csv = temp_path("runs.csv");
    const Outcome outcome = run_lab(std::string(c.command) + " --csv '" + csv + "'");
    ASSERT_EQ(outcome.status, 0) << c.command << ": " << outcome.err;
    const std::vector<std::string> lines = lines_of(slurp(csv));
    ASSERT_EQ(lines.size(), c.rows + 1) << c.command;
    EXPECT_EQ(lines[0], std::string(c.header) + run) << c.command;
    const std::vector<std::string> head = csv_fields(lines[0]);
    const auto column = [&](const char* name) {
      return static_cast<std::size_t>(std::find(head.begin(), head.end(), name) - head.begin());
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::vector<std::string> fields = csv_fields(lines[i]);
      ASSERT_EQ(fields.size(), head.size()) << c.command << ": " << lines[i];
      const std::string& branch = fields[column("branch")];
      EXPECT_TRUE(branch == "plus" || branch == "minus") << lines[i];
      const std::string& solved = fields[column("solved")];
      EXPECT_TRUE(solved == "0" || solved == "1") << lines[i];
    }
  }
}

TEST(LabStudy, TablesOfRunsAndComparison) {
  const Outcome runs = run_lab("runs --count 12 --seed 7");
  EXPECT_EQ(runs.status, 0) << runs.err;
  for (const char* row : {"12 runs of the genetic algorithm, seeds 7 to 18", "generations",
                          "fitness evaluations", "rand draws", "time per run (ms)"})
    EXPECT_NE(runs.out.find(row), std::string::npos) << row;

  const Outcome compare = run_lab("compare --count 3");
  EXPECT_EQ(compare.status, 0) << compare.err;
  for (const char* row :
       {"genetic algorithm", "random search", "648025 / 17 = 38119.1",
        "648025 pairs of valid genes, 17 within 0.05", "theta1 1.898438, theta2 3.9375",
        "cos theta2 = -0.700000", "tip (2.000000000000, 3.000000000000)"})
    EXPECT_NE(compare.out.find(row), std::string::npos) << row << "\n" << compare.out;
}

TEST(LabStudy, EveryLineFitsEightyColumns) {
  const std::string commands[] = {
      "--help",
      "runs --count 30",
      "trace --seed 2",
      "compare --count 5",
      "sweep --count 10 --vary mutation=1/100,2/100",
      "runs --count 5 --max-generations 10",
      "sweep --count 4 --vary 'target=2,3;-8.75,0.5' --max-generations 50",
      "runs --count 'a\nb\x1b[2J'"};
  for (const std::string& command : commands) {
    const Outcome outcome = run_lab(command);
    for (const std::string& line : lines_of(outcome.out + outcome.err))
      EXPECT_LE(line.size(), 80u) << command << ": " << line;
  }
}

TEST(LabStudy, UnsolvedRunsAreCountedAndTheirQuantilesBounded) {
  const Outcome outcome = run_lab("runs --count 10 --seed 1 --max-generations 50");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // Seeds 1 to 10 need from 3 to thousands of generations.
  EXPECT_NE(outcome.out.find(" of 10 solved"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("> 50"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("mean unknown"), std::string::npos) << outcome.out;
}

TEST(LabStudy, PerRunCsvColumnsAgreeWithEachOther) {
  // Read by name, each row's columns must tell one story: a GA run makes ten
  // evaluations per scoring, at least 200 draws for its first population
  // (two genes of ten bits per member) and 220 per generation (ten roulette
  // draws, ten tails, twenty mutated genes); a random search takes at least
  // twenty draws per evaluation. The fitness is the reach error of the
  // row's own angles.
  const std::string csv = temp_path("agree.csv");
  for (const std::string command : {"runs --count 20 --seed 30", "compare --count 5 --seed 8",
                                    "sweep --count 5 --vary tail=1,9"}) {
    ASSERT_EQ(run_lab(command + " --csv '" + csv + "'").status, 0) << command;
    const auto rows = csv_rows(slurp(csv));
    ASSERT_FALSE(rows.empty()) << command;
    for (const auto& row : rows) {
      const unsigned long long evaluations = std::stoull(row.at("evaluations"));
      const unsigned long long draws = std::stoull(row.at("draws"));
      const bool random = row.count("search") && row.at("search") == "random";
      if (random) {
        EXPECT_EQ(row.at("generations"), "") << command;
        EXPECT_GE(draws, 20 * evaluations) << command;
      } else {
        const unsigned long long generations = std::stoull(row.at("generations"));
        EXPECT_EQ(evaluations, 10 * (generations + 1)) << command;
        EXPECT_GE(draws, 200 + 220 * generations) << command;
      }
      const float theta1 = std::stof(row.at("theta1")), theta2 = std::stof(row.at("theta2"));
      EXPECT_EQ(std::stof(row.at("fitness")), ga_ik::reach_error(theta1, theta2))
          << command << ": theta1 " << theta1 << ", theta2 " << theta2;
      EXPECT_EQ(row.at("branch"), std::sin(theta2) >= 0 ? "plus" : "minus") << command;
    }
  }
}

TEST(LabStudy, SweepCsvRowsCarryTheirOwnValue) {
  // No pair of genes comes within 0.004, so every run ends at its budget:
  // the generations of each row say which value it was run with.
  const std::string csv = temp_path("values.csv");
  ASSERT_EQ(run_lab("sweep --count 3 --stop 0.004 --vary max-generations=3,7,5 --csv '" + csv + "'")
                .status,
            0);
  const auto rows = csv_rows(slurp(csv));
  ASSERT_EQ(rows.size(), 9u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].at("setting"), "max-generations");
    EXPECT_EQ(rows[i].at("value"), rows[i].at("generations")) << "row " << i;
    EXPECT_EQ(rows[i].at("value"), i < 3 ? "3" : i < 6 ? "7" : "5") << "row " << i;
    EXPECT_EQ(rows[i].at("solved"), "0");
  }
}

TEST(LabStudy, LongSweepValuesAreNeverCut) {
  // Two targets whose first eleven characters agree.
  const Outcome outcome = run_lab("sweep --count 3 --vary 'target=2.000000001,3;2.000000002,3'");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("\n2.000000001,3 "), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("\n2.000000002,3 "), std::string::npos) << outcome.out;
  for (const std::string& line : lines_of(outcome.out)) EXPECT_LE(line.size(), 80u) << line;
}

TEST(LabStudy, ReportOfSlicesIsTheTableAndPictureOfOneCommand) {
  // Two slices of each command, the later one first; a header repeated.
  // Their improvements, among the per-run files in any order, give the
  // two views too.
  const std::string commands[] = {"runs --count 30 --seed 5", "compare --count 8 --seed 3",
                                  "sweep --count 10 --vary 'mutation=2/100,5/100' --baseline 5/100",
                                  // Budgets of evaluations, some runs ending on a fresh start,
                                  // random search five evaluations after the last population.
                                  "runs --count 20 --seed 5 --restart 30 --max-evaluations 325",
                                  "compare --count 8 --seed 3 --restart 30 --max-evaluations 995",
                                  // Ladders of one's own, a target no run reaches.
                                  "runs --count 20 --seed 5 --max-generations 40 --stop 0.02 "
                                  "--targets 0.3,0.03,0.02 --budgets 15,100,410"};
  for (const std::string& command : commands) {
    const std::string whole = temp_path("whole.csv"), a = temp_path("a.csv"),
                      b = temp_path("b.csv"), ia = temp_path("ia.csv"), ib = temp_path("ib.csv"),
                      svg = temp_path("whole.svg"), joined = temp_path("joined.svg");
    const Outcome one = run_lab(command + " --csv '" + whole + "' --svg '" + svg + "'");
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_NE(one.out.find("fixed budget"), std::string::npos) << one.out;
    ASSERT_EQ(
        run_lab(command + " --shard 1/2 --csv '" + a + "' --improvements '" + ia + "'").status, 0);
    ASSERT_EQ(
        run_lab(command + " --shard 2/2 --csv '" + b + "' --improvements '" + ib + "'").status, 0);
    const std::size_t ladders = command.find(" --targets");
    const std::string given = ladders == std::string::npos ? "" : command.substr(ladders);
    const std::string baseline =
        command.find("--baseline") != std::string::npos ? " --baseline 5/100" : "";
    const Outcome report = run_lab("report" + baseline + given + " '" + ib + "' '" + b + "' '" + a +
                                   "' '" + ia + "' --svg '" + joined + "'");
    ASSERT_EQ(report.status, 0) << command << ": " << report.err;
    EXPECT_EQ(without_times(report.out), without_times(one.out)) << command;
    EXPECT_EQ(slurp(joined), slurp(svg)) << command;
    EXPECT_EQ(report.err.find("no fixed-target"), std::string::npos) << report.err;
    // Without its improvements, report gives the table of the runs alone,
    // and says why there is no view.
    const Outcome alone = run_lab("report" + baseline + " '" + b + "' '" + a + "'");
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out.find("fixed budget"), std::string::npos);
    EXPECT_NE(alone.err.find("no fixed-target or fixed-budget view"), std::string::npos);
    EXPECT_EQ(without_times(alone.out),
              without_times(one.out).substr(0, without_times(alone.out).size()));
  }
}

TEST(LabStudy, SearchesAndValuesWithDifferentBudgetsAreCutAtTheLeast) {
  // Restarts every 20 and 50 generations end unsolved runs at 1,050 and
  // 1,020 evaluations. Counted at their budgets, 158 pairs unsolved in both
  // read as "shorter"; cut at 1,020 an independent count in R (a run solved
  // at 1,020 shorter than one unsolved there) gives 85 shorter, 46 longer,
  // 169 tied, 159 of them unsolved on both sides, and
  // wilcox.test(log(b / a), exact = FALSE, correct = FALSE) p = 0.0010.
  const Outcome outcome =
      run_lab("sweep --vary restart=20,50 --count 300 --seed 7001 --max-generations 100");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string cut =
      "The values' budgets differ (1020 to 1050 evaluations): every run is cut at\n1020.\n";
  // Said above the table, whose rows are read at 1,020, and above the pairs.
  const std::size_t table = outcome.out.find(cut);
  ASSERT_NE(table, std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find(cut + "\nrestart", table), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find(cut + "50: 46 longer, 85 shorter, 169 tied (159 unsolved on both)\n"),
            std::string::npos)
      << outcome.out;
  EXPECT_EQ(outcome.out.find("> 1050"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("Wilcoxon signed-rank test of log b/a: p = 0.001 "), std::string::npos)
      << outcome.out;
  // One budget for all: no cut, no line about it. A budget of evaluations
  // ends the runs where the cut did, and the pairs are the same.
  for (const char* command : {"sweep --vary tail=3,5 --count 50 --max-generations 100",
                              "sweep --vary restart=20,50 --count 300 --seed 7001 "
                              "--max-generations 100 --max-evaluations 1020"}) {
    const Outcome same = run_lab(command);
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out.find("budgets differ"), std::string::npos) << same.out;
  }
  // compare: the GA's unsolved runs end at a whole population of forty
  // (2,480), random search's at 2,500; both are read at 2,480.
  const Outcome searches = run_lab("compare --count 60 --population 40 --max-evaluations 2500");
  ASSERT_EQ(searches.status, 0) << searches.err;
  EXPECT_NE(searches.out.find("The two searches' budgets differ (2480 to 2500 evaluations): "
                              "every run is cut\nat 2480.\n"),
            std::string::npos)
      << searches.out;
  EXPECT_EQ(searches.out.find("2500.0"), std::string::npos) << searches.out;
  // A sweep of the budget itself sets different budgets side by side on
  // purpose: its table reads each value at its own.
  const Outcome budgets = run_lab("sweep --count 30 --vary max-generations=50,100");
  ASSERT_EQ(budgets.status, 0) << budgets.err;
  EXPECT_NE(budgets.out.find("> 1010.0"), std::string::npos) << budgets.out;
  const Outcome budget =
      run_lab("sweep --vary restart=20,50 --count 300 --seed 7001 --max-evaluations 1020");
  EXPECT_NE(budget.out.find("50: 46 longer, 85 shorter, 169 tied (159 unsolved on both)\n"),
            std::string::npos)
      << budget.out;
}

TEST(LabStudy, ReportReadsFilesWrittenBeforeTheLaterSettings) {
  // Files of earlier versions end before the whole study's columns, and the
  // first ones at max_generations: each later setting's column came after
  // those before it, so an earlier file lacks the last few of them. The
  // whole study's columns came after slots: files that have them lack at
  // most the settings after it.
  const std::string now = temp_path("now.csv"), before = temp_path("before.csv");
  const std::string improvements = temp_path("improvements.csv");
  const Outcome made = run_lab("compare --count 6 --seed 9 --max-generations 400 --csv '" + now +
                               "' --improvements '" + improvements + "'");
  ASSERT_EQ(made.status, 0) << made.err;
  const std::vector<std::string> lines = lines_of(slurp(now));
  const std::vector<std::string> head = csv_fields(lines[0]);
  const auto at = [&](const char* name) {
    return static_cast<std::size_t>(std::find(head.begin(), head.end(), name) - head.begin());
  };
  const std::size_t first_later = at("max_generations") + 1, study = at("study_first_seed");
  ASSERT_EQ(study + 3, head.size());
  ASSERT_GE(study - first_later, 2u);
  // The file without the columns [from, to).
  const auto write_without = [&](std::size_t from, std::size_t to) {
    std::string text;
    for (const std::string& line : lines) {
      const std::vector<std::string> fields = csv_fields(line);
      std::string row;
      for (std::size_t i = 0; i < fields.size(); ++i)
        if (i < from || i >= to) row += (row.empty() ? "" : ",") + fields[i];
      text += row + "\n";
    }
    std::FILE* out = std::fopen(before.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs(text.c_str(), out);
    std::fclose(out);
  };
  const auto reads_as_made = [&](const std::string& cut) {
    const Outcome read = run_lab("report '" + before + "' '" + improvements + "'");
    ASSERT_EQ(read.status, 0) << cut << ": " << read.err;
    EXPECT_EQ(without_times(read.out), without_times(made.out)) << cut;
  };
  for (std::size_t from = study + 1; from-- > first_later;) {
    write_without(from, head.size());
    reads_as_made("from " + head[from] + " on");
  }
  for (std::size_t from = at("slots") + 1; from < study; ++from) {
    write_without(from, study);
    reads_as_made("from " + head[from] + " to the study's columns");
  }
  // A file that lacks a column in the middle of them is no version's.
  write_without(first_later, first_later + 1);
  EXPECT_EQ(run_lab("report '" + before + "'").status, 2);
}

TEST(LabStudy, PairsUnderCensoringGetTestsThatKnowIt) {
  // Tails 0, 2 and 8 against 5 under 400 generations, a quarter or more of
  // the pairs unsolved on both sides. R on the lab's CSV, every run cut at
  // B = 4010 (t = evaluations where solved, else B; e = solved):
  //   shorter: (b$t < a$t) | (b$t == a$t & b$e & !a$e); tied: same t and e
  //   mean(shorter + 0.5 * tied)             0.434   0.475   0.564
  //   wilcox.test(log(b$t / a$t), exact = FALSE, correct = FALSE),
  //     p.adjust(holm): 0.011 (0.022), 0.3 (0.3), 0.001 (0.003)
  //   t.test(b$t - a$t): +189.8 (+32.3 to +347.2), +97.3 (-70.8 to
  //     +265.4), -266.2 (-437.8 to -94.5); the areas under survfit's
  //     curves up to B: 2687.9, 2595.4, 2231.9 against 2498.1
  //   mcnemar.test on solved within the budget: 0.0034 0.037 0.04;
  //   Holm 0.01 0.075 0.075
  //   survdiff(Surv(t, e) ~ value + strata(seed)): chisq 10.6, 1.48, 8.76
  const Outcome outcome = run_lab(
      "sweep --vary tail=0,2,5,8 --count 400 --seed 7001 --baseline 5 --max-generations 400");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  for (const char* said :
       {"0: 159 longer, 106 shorter, 135 tied (135 unsolved on both)\n"
        "  restricted means to 4010 evaluations (the area under each solved curve):\n"
        "    b 2687.9, a 2498.1, b - a +189.8 (95% interval +32.3 to +347.2)\n",
        "Wilcoxon signed-rank test of log b/a: p = 0.011 (Holm 0.022)",
        "shorter than the baseline on a seed: 0.434",
        "solved only here 43, only by the baseline 76: McNemar p = 0.0034 (Holm 0.01)",
        "b 2595.4, a 2498.1, b - a +97.3 (95% interval -70.8 to +265.4)",
        "Wilcoxon signed-rank test of log b/a: p = 0.3 (Holm 0.3)", "on a seed: 0.475",
        "McNemar p = 0.037 (Holm 0.075)",
        "b 2231.9, a 2498.1, b - a -266.2 (95% interval -437.8 to -94.5)",
        "Wilcoxon signed-rank test of log b/a: p = 0.001 (Holm 0.003)", "on a seed: 0.564",
        "solved only here 75, only by the baseline 51: McNemar p = 0.04",
        "one seed): p = 0.0011 (Holm 0.0034)", "one seed): p = 0.22 (Holm 0.22)",
        "one seed): p = 0.0031 (Holm 0.0062)",
        // A third of the pairs unsolved on both sides: the median ratio
        // is only bounded.
        "b/a median at least 0.349, pairs unsolved on a side reaching it"})
    EXPECT_NE(outcome.out.find(said), std::string::npos) << said << "\n" << outcome.out;
}

TEST(LabStudy, StuckRunsAreFailuresInEveryRow) {
  // Population 2: 68 of 200 solved, 131 stuck, one unsolved at the budget.
  // R: survfit(Surv(t, s) ~ 1) with the stuck runs' t at Inf never falls
  // to 1/2 (S stays above 131/200): the median is NA, known only to lie
  // past the budget; taken as censored where they stopped, the stuck runs
  // made it 469,546.
  const Outcome pair = run_lab("runs --count 200 --population 2");
  ASSERT_EQ(pair.status, 0) << pair.err;
  EXPECT_NE(pair.out.find("68 of 200 solved, 131 stuck"), std::string::npos) << pair.out;
  EXPECT_NE(pair.out.find("  median > 2000002.0 evaluations"), std::string::npos) << pair.out;
  // A stuck run's best stands at every later budget: no row of the fixed
  // budget is blank for want of it.
  const Outcome slots =
      run_lab("runs --count 10 --seed 190 --slots 10 --max-generations 5000 --jobs 1");
  ASSERT_EQ(slots.status, 0) << slots.err;
  ASSERT_NE(slots.out.find("6 of 10 solved, 1 stuck"), std::string::npos) << slots.out;
  const auto budgets = rows_under(slots.out, "genetic algorithm, fixed budget");
  ASSERT_EQ(budgets.size(), 13u) << slots.out;
  for (const std::vector<std::string>& row : budgets)
    EXPECT_EQ(std::count(row.begin(), row.end(), "-"), 0) << row[0] << "\n" << slots.out;
  EXPECT_EQ(budgets.back()[4], "60.0%") << slots.out;
  // Seed by seed, a stuck run counts at the budget: a wheel of one slot,
  // which sticks at once, is never the shorter (it was "50 shorter").
  const Outcome one_slot = run_lab("sweep --vary slots=100,1 --count 50 --max-generations 2000");
  ASSERT_EQ(one_slot.status, 0) << one_slot.err;
  EXPECT_NE(one_slot.out.find("1: 37 longer, 0 shorter, 13 tied (13 unsolved on both)\n"),
            std::string::npos)
      << one_slot.out;
}

TEST(LabStudy, RestartAdviceHoldsForTheRunsOneWouldStart) {
  // Runs that restart every 25 generations once had the advice "every 500
  // evaluations: 5901 (5100 to 6900)", cutting runs that restart already;
  // --restart 49 measured 4161 on the same seeds. Cut-offs are now offered
  // within the first attempt (260 evaluations), and what the runs measure
  // on other seeds lies inside the estimate's interval: R on the CSV of
  // seeds 32001-34000, mean(evaluations) = 6323.9.
  const Outcome advice = run_lab("runs --count 2000 --seed 30001 --target 1,6 --restart 25");
  ASSERT_EQ(advice.status, 0) << advice.err;
  EXPECT_NE(advice.out.find("with a restart every 260 evaluations: 6257 (estimated)\n"
                            "    95% interval 5120 to 8020"),
            std::string::npos)
      << advice.out;
  EXPECT_NE(advice.out.find("cut-offs are offered\n    within a run's first attempt only"),
            std::string::npos)
      << advice.out;
  const Outcome measured = run_lab("runs --count 2000 --seed 32001 --target 1,6 --restart 25");
  ASSERT_EQ(measured.status, 0) << measured.err;
  EXPECT_NE(measured.out.find("mean 6323.9 evaluations"), std::string::npos) << measured.out;
  // The cut-off itself comes with its interval, from a bootstrap that
  // chooses it anew.
  EXPECT_NE(advice.out.find("the cut-off chosen anew in resamples of the runs: 250 to 260"),
            std::string::npos)
      << advice.out;
}

TEST(LabStudy, PairsTiedAtTheBudgetAreSaidForWhatTheyAre) {
  // Population 24 under 900 evaluations ends unsolved runs at 888. R on
  // the CSV (t = evaluations if solved within 888, else 888): 84 longer,
  // 48 shorter, 468 tied, 266 of them unsolved on both sides; 11 pairs
  // solved at 888 on one side only, once counted as ties, are shorter or
  // longer. With most pairs tied, a paired test of ratios would find
  // nothing on the few seeds their spread advised (9, from a spread of
  // 0.08): the advice is withheld.
  const Outcome outcome = run_lab(
      "sweep --vary restart=none,25,60 --count 600 --seed 11001 --population 24 "
      "--max-evaluations 900 --stop 0.2 --target 5,-2");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  for (const char* said : {"25: 84 longer, 48 shorter, 468 tied (266 unsolved on both)\n",
                           "  seeds to find a 10% ratio: not advised, 468 of 600 pairs tie\n",
                           "60: 0 longer, 0 shorter, 600 tied (308 unsolved on both)\n"})
    EXPECT_NE(outcome.out.find(said), std::string::npos) << said << "\n" << outcome.out;
  EXPECT_EQ(outcome.out.find("seeds to find a 10% ratio with"), std::string::npos) << outcome.out;
}

TEST(LabStudy, OneRunIsARunNotRuns) {
  const Outcome outcome = run_lab("runs --count 1 --seed 7");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out.substr(0, outcome.out.find('\n')),
            "1 run of the genetic algorithm, seed 7");
}

TEST(LabStudy, ReportOfASweepSetsItsValuesAgainstTheBaselineTheSweepUsed) {
  // The sweep's rows mark its baseline, so report needs no --baseline to
  // give the command's table; files without the mark (written before it)
  // still read, against their first value or --baseline.
  const std::string csv = temp_path("sweep.csv"), old = temp_path("old.csv"),
                    improved = temp_path("improvements.csv");
  const std::string sweep = "sweep --count 20 --vary mutation=2/100,5/100 --baseline 5/100";
  const Outcome made = run_lab(sweep + " --csv '" + csv + "' --improvements '" + improved + "'");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.out.find("against mutation 5/100, seed by seed"), std::string::npos);
  const Outcome read = run_lab("report '" + csv + "' '" + improved + "'");
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(without_times(read.out), without_times(made.out));
  // Without the baseline column, as earlier versions wrote it.
  ASSERT_EQ(std::system(("cut -d, -f1-2,4- '" + csv + "' >'" + old + "'").c_str()), 0);
  const Outcome first = run_lab("report '" + old + "'");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("against mutation 2/100, seed by seed"), std::string::npos);
  const Outcome asked = run_lab("report --baseline 5/100 '" + old + "' '" + improved + "'");
  ASSERT_EQ(asked.status, 0) << asked.err;
  EXPECT_EQ(without_times(asked.out), without_times(made.out));
  // A value marked the baseline on some rows and not on others, and two
  // values both marked, are no sweep's rows.
  const std::string bad = temp_path("bad.csv");
  ASSERT_EQ(
      std::system(
          ("awk -F, -v OFS=, 'NR == 3 { $3 = 1 - $3 } 1' '" + csv + "' >'" + bad + "'").c_str()),
      0);
  EXPECT_NE(run_lab("report '" + bad + "'").err.find("a baseline mark that differs"),
            std::string::npos);
  ASSERT_EQ(
      std::system(("awk -F, -v OFS=, 'NR > 1 { $3 = 1 } 1' '" + csv + "' >'" + bad + "'").c_str()),
      0);
  EXPECT_NE(run_lab("report '" + bad + "'").err.find("mark 2 values as the baseline"),
            std::string::npos);
}

TEST(LabStudy, ReportRefusesRowsNoCommandMade) {
  // Per-run files of each command; every case makes B from them with a
  // shell command and reads it (or what its words name) with report. Each
  // is named after the fault it found: every refusal is one line, status 2.
  const std::string runs = temp_path("runs.csv"), sweep = temp_path("sweep.csv"),
                    compare = temp_path("compare.csv"), bad = temp_path("bad.csv");
  ASSERT_EQ(run_lab("runs --count 4 --csv '" + runs + "'").status, 0);
  ASSERT_EQ(run_lab("sweep --count 3 --vary tail=1,3 --csv '" + sweep + "'").status, 0);
  ASSERT_EQ(run_lab("compare --count 3 --max-generations 5 --csv '" + compare + "'").status, 0);
  const std::string R = "'" + runs + "'", S = "'" + sweep + "'", C = "'" + compare + "'",
                    B = " >'" + bad + "'";
  // Row 2 of the runs (seed 1: solved in 370 generations, 3,710
  // evaluations) with one field set.
  const auto field = [&](int column, const std::string& value) {
    return "awk -F, -v OFS=, 'NR == 2 { $" + std::to_string(column) + " = \"" + value + "\" } 1' " +
           R + B;
  };
  struct Case {
    const char* name;
    std::string make;   // writes bad.csv
    std::string words;  // report's arguments and redirections; "" for bad.csv
    const char* error;
  };
  const Case cases[] = {
      {"unknown_columns", "sed '1s/seed/grain/' " + R + B, "",
       "line 1: unknown columns: column 1 is 'grain' where the rows of runs have 'seed'"},
      {"broken_row", "sed '3s/,plus,/,sideways,/;3s/,minus,/,sideways,/' " + R + B, "",
       "line 3: a broken row"},
      {"short_row", "sed '4s/,[^,]*$//' " + R + B, "", "line 4: a broken row"},
      {"seed_twice", "cat " + R + " " + R + B, "", "seed 1 twice"},
      {"settings_differ", "sed '3s/,on,/,off,/' " + R + B, "", "settings that differ"},
      {"seeds_missing", "sed '3d' " + R + B, "", "lacks seed 2"},
      {"header_only_crashed_runs", "head -1 " + R + B, "", "holds only its header"},
      {"header_only_crashed_compare", "head -1 " + C + B, "", "holds only its header"},
      {"header_only_crashed_sweep", "head -1 " + S + B, "", "holds only its header"},
      {"empty_file", ": " + B, "", "is empty: no rows"},
      {"directory_said_no_rows", "true", "'" + scratch_directory() + "'", "Is a directory"},
      {"standard_input_twice_said_no_rows", "true", "- - <" + R, "given twice"},
      {"closed_standard_input_said_no_rows", "true", "- <&-", "cannot read standard input"},
      {"endless_input_grew_without_bound", "true", "/dev/zero", "line 1: a line longer than 4096"},
      {"long_line_held_whole", "head -c 100000 /dev/zero | tr '\\0' a" + B, "",
       "line 1: a line longer than 4096 bytes"},
      {"count_beyond_the_files_taken_as_room",
       "awk -F, -v OFS=, 'NR > 1 { $(NF - 1) = \"4294967295\" } 1' " + R + B, "", "lacks seed 5"},
      {"sweep_after_runs_said_broken_row", "cat " + R + " " + S + B, "",
       "line 6: the rows of sweep after those of runs"},
      {"sweep_value_lacking_a_seed_unnamed", "sed '6d' " + S + B, "", "tail '3' lacks seed"},
      {"unsolved_below_the_stop_taken", field(2, "0"), "",
       "line 2: a row no run makes: unsolved with a fitness at or below the stop distance"},
      {"solved_above_the_stop_taken", field(10, "0.5"), "",
       "solved with a fitness above the stop distance"},
      {"evaluations_not_from_generations_taken", field(4, "3720"), "",
       "evaluations that its generations and restarts do not make"},
      {"too_few_draws_taken", field(6, "100"), "", "fewer rand draws than its evaluations take"},
      {"distinct_over_evaluations_taken", field(5, "3711"), "", "distinct evaluations"},
      {"distinct_past_32_bits_wrapped", field(5, "4294967297"), "", "line 2: a broken row"},
      {"negative_fitness_taken", field(10, "-0.01"), "", "a negative fitness"},
      {"fitness_its_angles_do_not_give_taken", field(10, "0.0001"), "",
       "a fitness that its angles do not give for its arm and target"},
      {"absurd_time_printed_inf", field(7, "1e308"), "", "a time that is negative or over"},
      {"negative_time_taken", field(7, "-1"), "", "a time that is negative or over"},
      {"fitness_beyond_float_read_back_as_inf", field(10, "1e308"), "", "line 2: a broken row"},
      {"random_search_unsolved_before_its_budget_taken",
       "awk -F, -v OFS=, '$1 == \"random\" && !done { $5 = $5 - 1; $6 = 1; done = 1 } 1' " + C + B,
       "", "unsolved before its budget"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(std::system(c.make.c_str()), 0) << c.name;
    const std::string words = c.words.empty() ? "'" + bad + "' </dev/null" : c.words;
    const Outcome outcome = run_process(GA_IK_LAB_PATH, "report " + words, "");
    EXPECT_EQ(outcome.status, 2) << c.name;
    EXPECT_NE(outcome.err.find(c.error), std::string::npos) << c.name << ": " << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << c.name;
  }
  // As spreadsheets and Windows tools write them: line ends of "\r\n" and
  // a byte-order mark are read as the file they came from.
  const Outcome plain = run_lab("report " + R);
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const std::string& make :
       {"sed 's/$/\\r/' " + R + B,
        "printf '\\357\\273\\277' >'" + bad + "'; cat " + R + " >>'" + bad + "'"}) {
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const Outcome outcome = run_lab("report '" + bad + "'");
    EXPECT_EQ(outcome.status, 0) << make << ": " << outcome.err;
    EXPECT_EQ(without_times(outcome.out), without_times(plain.out)) << make;
  }
}

TEST(LabStudy, ReportRefusesSlicesWhoseSettingsDifferInAnyColumn) {
  // Each settings column changed in one row to another value it may hold,
  // the first of a few that its setting takes and writes otherwise than its
  // default: report must see every one of them, and every column of the
  // file is some setting's.
  using namespace ga_ik::lab;
  std::map<std::string, std::string> other;
  const LabSettings defaults;
  for (const SettingRule& rule : setting_rules()) {
    for (const char* value : {"1,2", "3/7", "3", "off", "0.5", "12"}) {
      LabSettings changed = defaults;
      if (!apply_setting(rule, value, changed) || rule.csv(changed) == rule.csv(defaults)) continue;
      const std::vector<std::string> columns = csv_fields(rule.columns),
                                     values = csv_fields(rule.csv(changed)),
                                     were = csv_fields(rule.csv(defaults));
      for (std::size_t i = 0; i < columns.size(); ++i)
        if (values[i] != were[i]) other[columns[i]] = values[i];
      break;
    }
  }
  const std::string good = temp_path("good.csv"), bad = temp_path("bad.csv");
  ASSERT_EQ(run_lab("runs --count 3 --csv '" + good + "'").status, 0);
  const std::vector<std::string> lines = lines_of(slurp(good));
  ASSERT_EQ(lines.size(), 4u);
  const std::vector<std::string> columns = csv_fields(lines[0]);
  const auto branch = std::find(columns.begin(), columns.end(), "branch");
  ASSERT_NE(branch, columns.end());
  std::size_t checked = 0;
  // The settings' columns, up to the whole study's.
  for (auto column = branch + 1; column != columns.end() && !column->starts_with("study_");
       ++column) {
    const auto value = other.find(*column);
    if (value == other.end()) {
      ADD_FAILURE() << "no other value for the column " << *column;
      continue;
    }
    std::vector<std::string> fields = csv_fields(lines[2]);
    const auto at = static_cast<std::size_t>(column - columns.begin());
    ASSERT_NE(fields[at], value->second) << *column;
    fields[at] = value->second;
    std::string row;
    for (const std::string& field : fields) row += (row.empty() ? "" : ",") + field;
    std::FILE* out = std::fopen(bad.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "%s\n%s\n%s\n%s\n", lines[0].c_str(), lines[1].c_str(), row.c_str(),
                 lines[3].c_str());
    std::fclose(out);
    const Outcome outcome = run_lab("report '" + bad + "'");
    EXPECT_EQ(outcome.status, 2) << *column;
    EXPECT_NE(outcome.err.find("line 3: settings that differ"), std::string::npos)
        << *column << ": " << outcome.err;
    ++checked;
  }
  EXPECT_EQ(checked, other.size());
}

TEST(LabStudy, ReportNamesEveryMissingPartOfASlicedStudy) {
  // Four parts of 400 seeds: each slice's rows say they are part of seeds
  // 1 to 400 in 4 parts, so a missing first, middle or last part is named
  // with its seeds, and nothing is joined.
  std::string slice[5];
  for (int k = 1; k <= 4; ++k) {
    slice[k] = temp_path("part" + std::to_string(k) + ".csv");
    ASSERT_EQ(run_lab("runs --count 400 --max-generations 30 --shard " + std::to_string(k) +
                      "/4 --csv '" + slice[k] + "'")
                  .status,
              0);
  }
  const auto quoted_all = [&](std::initializer_list<int> parts) {
    std::string words;
    for (const int k : parts) words += " '" + slice[k] + "'";
    return words;
  };
  struct Case {
    std::initializer_list<int> given;
    const char* said;  // nullptr: joined
  };
  const Case cases[] = {
      {{2, 3, 4}, "part 1 of 4 missing: seeds 1-100"},
      {{1, 2, 3}, "part 4 of 4 missing: seeds 301-400"},
      {{2, 3}, "parts 1 and 4 of 4 missing: seeds 1-100, 301-400"},
      {{1, 3}, "parts 2 and 4 of 4 missing: seeds 101-200, 301-400"},
      {{4, 2, 3, 1}, nullptr},
  };
  // The one command's table, but its views, which need the improvements.
  const Outcome one = run_lab("runs --count 400 --max-generations 30");
  const std::string whole = one.out.substr(0, one.out.find("\ngenetic algorithm, fixed target"));
  for (const Case& c : cases) {
    const Outcome joined = run_lab("report" + quoted_all(c.given));
    if (!c.said) {
      EXPECT_EQ(joined.status, 0) << joined.err;
      EXPECT_EQ(without_times(joined.out), without_times(whole));
      continue;
    }
    EXPECT_EQ(joined.status, 2);
    EXPECT_NE(joined.err.find(c.said), std::string::npos) << joined.err;
  }
  // --partial joins the parts present, says which are missing, and keeps
  // its rows those of parts: joined again, they are refused again. A part
  // present must still be whole.
  const std::string partial = temp_path("partial.csv");
  const Outcome half = run_lab("report --partial --csv '" + partial + "'" + quoted_all({3, 1}));
  ASSERT_EQ(half.status, 0) << half.err;
  EXPECT_EQ(half.out.substr(0, half.out.find('\n')),
            "200 runs of the genetic algorithm, seeds 1 to 300 of a partial study (parts 2 and 4 "
            "of 4 missing: seeds 101-200, 301-400)");
  std::vector<std::string> parts = lines_of(slurp(slice[1])), third = lines_of(slurp(slice[3]));
  parts.insert(parts.end(), third.begin() + 1, third.end());
  EXPECT_EQ(lines_of(slurp(partial)), parts);
  // Rows alone give no view, and say why.
  EXPECT_NE(half.err.find("note: no fixed-target or fixed-budget view"), std::string::npos)
      << half.err;
  const Outcome again = run_lab("report '" + partial + "'");
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("parts 2 and 4 of 4 missing"), std::string::npos) << again.err;
  const std::string torn = temp_path("torn.csv");
  third.erase(third.begin() + 49);  // seed 249
  std::string torn_rows;
  for (const std::string& line : third) torn_rows += line + "\n";
  std::ofstream(torn) << torn_rows;
  const Outcome lacking = run_lab("report --partial '" + slice[1] + "' '" + torn + "'");
  EXPECT_EQ(lacking.status, 2);
  EXPECT_NE(lacking.err.find("lacks seed 249"), std::string::npos) << lacking.err;
  // A slice of another study beside them is refused; whole studies of seed
  // ranges one after another (as GNU parallel runs them) still join.
  const std::string other = temp_path("other.csv"), next = temp_path("next.csv");
  ASSERT_EQ(
      run_lab("runs --count 800 --max-generations 30 --shard 2/8 --csv '" + other + "'").status, 0);
  const Outcome mixed = run_lab("report" + quoted_all({1, 3, 4}) + " '" + other + "'");
  EXPECT_EQ(mixed.status, 2);
  EXPECT_NE(mixed.err.find("a row of another study (seeds 1 to 800 in 8 parts)"), std::string::npos)
      << mixed.err;
  const std::string first = temp_path("first.csv");
  ASSERT_EQ(run_lab("runs --count 200 --max-generations 30 --csv '" + first + "'").status, 0);
  ASSERT_EQ(run_lab("runs --count 200 --seed 201 --max-generations 30 --csv '" + next + "'").status,
            0);
  const Outcome ranges = run_lab("report '" + first + "' '" + next + "'");
  EXPECT_EQ(ranges.status, 0) << ranges.err;
  EXPECT_EQ(without_times(ranges.out), without_times(whole));
}

TEST(LabStudy, RandomSearchUnderABudgetIsFittedToItsLawTruncatedAtTheBudget) {
  // 210 evaluations solve some 19% of random searches at stop 0.3; the
  // solved ones follow the geometric law given that it ended by the budget.
  // Against the law itself (which never reaches 0.19 by then) D would
  // exceed 0.8.
  const Outcome outcome = run_lab("compare --count 400 --stop 0.3 --max-generations 20");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::size_t at = outcome.out.find("Kolmogorov-Smirnov D = ");
  ASSERT_NE(at, std::string::npos) << outcome.out;
  double distance = 1, p = 0;
  ASSERT_EQ(
      std::sscanf(outcome.out.c_str() + at, "Kolmogorov-Smirnov D = %lf, p = %lf", &distance, &p),
      2);
  EXPECT_LT(distance, 0.2);
  EXPECT_GT(p, 0.01);
}

TEST(LabStudy, TablesOfAHundredThousandRunsFitEightyColumns) {
  // Short budgets make the runs quick; the counts are as wide as they get.
  for (const std::string command :
       {"runs --count 100000 --max-generations 2", "compare --count 50000 --max-generations 1",
        "sweep --count 50000 --stop 0.004 --vary 'max-generations=3,4'",
        "sweep --count 3 --vary 'target=2.000000000001,3;-2.00000000000001,3.000000000001'"}) {
    const Outcome outcome = run_lab(command);
    ASSERT_EQ(outcome.status, 0) << command << ": " << outcome.err;
    for (const std::string& line : lines_of(outcome.out))
      EXPECT_LE(line.size(), 80u) << command << ": " << line;
  }
}

}  // namespace

TEST(LabStudy, TheTwoViewsAgreeWithAStudyOfEachStopAndWithRandomSearchsLaw) {
  // A target is a stop the runs pass on their way: its row is that of a
  // study stopping there, from the same seeds.
  const Outcome all = run_lab("runs --count 1000 --seed 1");
  const Outcome tenth = run_lab("runs --count 1000 --seed 1 --stop 0.1");
  ASSERT_EQ(all.status, 0) << all.err;
  ASSERT_EQ(tenth.status, 0) << tenth.err;
  const auto rows = rows_under(all.out, "genetic algorithm, fixed target");
  const auto stopped = rows_under(tenth.out, "genetic algorithm, fixed target");
  ASSERT_EQ(rows.size(), 6u) << all.out;
  ASSERT_EQ(stopped.size(), 5u) << tenth.out;
  EXPECT_EQ(rows[4], (std::vector<std::string>{"0.1", "1000", "of", "1000", "99.6%", "to", "100.0%",
                                               "12360", "10900", "to", "14100", "2155.0"}));
  std::vector<std::string> at_stop = stopped[4];
  at_stop.erase(at_stop.begin() + 1);  // "stop"
  EXPECT_EQ(at_stop, rows[4]);
  // The stop's expected running time is the table's mean, every run being
  // solved, with the same interval.
  EXPECT_EQ(rows[5][8], "12800");
  EXPECT_NE(all.out.find("mean 12802.6 evaluations (95% interval " + rows[5][9] + " to " +
                         rows[5][11] + ")"),
            std::string::npos)
      << all.out;

  // Random search's exact expected running time lies in every measured
  // interval, and its measured median in the uniform law's 95% range of a
  // median of 1,000 searches at every budget the stop does not end.
  const Outcome compared = run_lab("compare --count 1000 --seed 1");
  ASSERT_EQ(compared.status, 0) << compared.err;
  const auto targets = rows_under(compared.out, "random search, fixed target");
  ASSERT_EQ(targets.size(), 6u) << compared.out;
  for (std::vector<std::string> row : targets) {
    if (row[1] == "stop") row.erase(row.begin() + 1);
    const double low = std::stod(row[8]), high = std::stod(row[10]), exact = std::stod(row[12]);
    EXPECT_LE(low, exact) << row[0];
    EXPECT_LE(exact, high) << row[0];
  }
  const auto budgets = rows_under(compared.out, "random search, fixed budget");
  ASSERT_GE(budgets.size(), 10u) << compared.out;
  std::size_t checked = 0;
  for (const std::vector<std::string>& row : budgets) {
    // Below the stop, which ends the searches, the law is not theirs.
    if (std::find(row.begin(), row.end(), "<") != row.end()) continue;
    const double median = std::stod(row[2]), low = std::stod(row[6]), high = std::stod(row[8]);
    EXPECT_LE(low, median) << row[0];
    EXPECT_LE(median, high) << row[0];
    ++checked;
  }
  EXPECT_GE(checked, 10u);
}

TEST(LabStudy, ReportRefusesImprovementsNoRunOfTheRowsMade) {
  const std::string csv = temp_path("runs.csv"), improved = temp_path("improved.csv"),
                    bad = temp_path("bad.csv");
  ASSERT_EQ(run_lab("runs --count 5 --seed 3 --csv '" + csv + "' --improvements '" + improved + "'")
                .status,
            0);
  ASSERT_EQ(run_lab("report '" + csv + "' '" + improved + "'").status, 0);
  // Seed 3 improves at 10 evaluations (3.1467376), 20 (1.4198376), 40,
  // ... and solves at 420.
  struct Case {
    std::string edit;  // a sed script on the improvements
    const char* said;  // nullptr: accepted
  };
  const Case cases[] = {
      {"2s/^3,/9,/", "an improvement of seed 9, which no per-run row holds"},
      // One past the last seed and one before the first: next to the rows'
      // seeds, where an index off by one would read past them.
      {"2s/^3,/8,/", "an improvement of seed 8, which no per-run row holds"},
      {"2s/^3,/2,/", "an improvement of seed 2, which no per-run row holds"},
      {"/^4,/d", "no improvement of seed 4 in the files of improvements"},
      {"2s/^3,10,/3,100000000,/", "line 2: seed 3: an improvement past the evaluations of its run"},
      {"2s/,[^,]*$/,x/", "line 2: a broken row"},
      {"1s/^/search,/", "holds improvements of compare beside the rows of runs"},
      // The first population's record is every run's first.
      {"2d",
       "line 2: seed 3: a first improvement after 20 evaluations, not at the run's first "
       "population (10)"},
      {"3s/^3,20,/3,25,/", "line 3: seed 3: evaluations that are not whole populations of 10"},
      {"4s/^3,40,/3,20,/", "line 4: seed 3: an improvement that does not follow the one before"},
      {"3s/,1.4198376$/,3.5/", "line 3: seed 3: an improvement that does not follow the one"},
      {"3s/,1.4198376$/,3.1467376/", "line 3: seed 3: an improvement that does not follow"},
      {"3s/,1.4198376$/,0.01/",
       "line 3: seed 3: a best at or below the stop distance before its run ended"},
      {"2s/,3.1467376$/,1e30/", "line 2: seed 3: a best above every pair's reach error"},
      // A fall the file left out is no fall a run could not make.
      {"4d", nullptr},
      {"3s/,1.4198376$/,1.4/", nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(std::system(("sed '" + c.edit + "' '" + improved + "' >'" + bad + "'").c_str()), 0);
    const Outcome read = run_lab("report '" + csv + "' '" + bad + "'");
    if (!c.said) {
      EXPECT_EQ(read.status, 0) << c.edit << ": " << read.err;
      continue;
    }
    EXPECT_EQ(read.status, 2) << c.edit;
    EXPECT_NE(read.err.find(c.said), std::string::npos) << c.edit << ": " << read.err;
  }
  // The same slice of improvements given twice.
  const Outcome twice = run_lab("report '" + csv + "' '" + improved + "' '" + improved + "'");
  EXPECT_EQ(twice.status, 2);
  EXPECT_NE(twice.err.find("seed 3: a second first improvement of its run: is a file given twice?"),
            std::string::npos)
      << twice.err;
  // A stuck row: ten members stick only on a wheel of fewer than 81 / 8
  // slots, so seed 194's row under 10 slots reads and under 11 is refused.
  const std::string stuck = temp_path("stuck.csv"), forged = temp_path("forged.csv");
  ASSERT_EQ(
      run_lab("runs --count 1 --seed 194 --slots 10 --max-generations 5000 --csv '" + stuck + "'")
          .status,
      0);
  ASSERT_EQ(std::system(("awk -F, -v OFS=, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "
                         "\"slots\") c = i } NR == 2 { $c = 11 } 1' '" +
                         stuck + "' >'" + forged + "'")
                            .c_str()),
            0);
  const Outcome ten = run_lab("report '" + stuck + "'");
  EXPECT_EQ(ten.status, 0) << ten.err;
  EXPECT_NE(ten.out.find("0 of 1 solved, 1 stuck"), std::string::npos) << ten.out;
  const Outcome eleven = run_lab("report '" + forged + "'");
  EXPECT_EQ(eleven.status, 2);
  EXPECT_NE(eleven.err.find("under settings whose wheel always has two owners"), std::string::npos)
      << eleven.err;
  // A run's improvements that end above its solved best.
  ASSERT_EQ(std::system(("awk -F, -v OFS=, 'NR > 1 && $1 == 3 { n = NR } { line[NR] = $0 } "
                         "END { for (i = 1; i <= NR; i++) if (i != n) print line[i] }' '" +
                         improved + "' >'" + bad + "'")
                            .c_str()),
            0);
  const Outcome ended = run_lab("report '" + csv + "' '" + bad + "'");
  EXPECT_NE(ended.err.find("the improvements of seed 3 end at"), std::string::npos) << ended.err;
}

TEST(LabStudy, GaIksPopulationAndWheelGiveGaIksRuns) {
  // The settings at their defaults, given or not, are ga_ik's own: the same
  // table and rows for 2,000 seeds, time aside.
  const std::string plain = temp_path("plain.csv"), given = temp_path("given.csv");
  const Outcome a = run_lab("runs --count 2000 --csv '" + plain + "'");
  const Outcome b = run_lab("runs --count 2000 --population 10 --slots 100 --csv '" + given + "'");
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(without_times(b.out), without_times(a.out));
  const std::vector<std::string> rows = lines_of(slurp(plain)), again = lines_of(slurp(given));
  ASSERT_EQ(rows.size(), 2001u);
  ASSERT_EQ(again.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> one = csv_fields(rows[i]), other = csv_fields(again[i]);
    if (i > 0) one[6] = other[6] = "";  // the seconds
    EXPECT_EQ(one, other) << i;
  }
}

TEST(LabStudy, RunsOfAnyPopulationAndStuckOnes) {
  // N + N generations evaluations, N more a fresh start.
  const std::string csv = temp_path("sizes.csv");
  ASSERT_EQ(run_lab("sweep --count 30 --vary population=2,4,50 --restart 7 --max-generations 60 "
                    "--csv '" +
                    csv + "'")
                .status,
            0);
  const std::vector<std::string> rows = lines_of(slurp(csv));
  ASSERT_EQ(rows.size(), 91u);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> f = csv_fields(rows[i]);
    const std::uint64_t n = std::stoull(f[1]), g = std::stoull(f[5]), e = std::stoull(f[6]);
    const std::uint64_t fresh = g == 0 ? 0 : (g - 1) / 7;
    EXPECT_TRUE(e == n * (1 + g + fresh) || e == n * (2 + g + fresh)) << rows[i];
  }
  // One slot, or two for ten members: the first generation is stuck. A
  // pair one of whose members holds nearly all the fitness, later: seed 6
  // at its 82nd generation.
  const std::string stuck = temp_path("stuck.csv");
  const Outcome one = run_lab("runs --count 3 --slots 1 --csv '" + stuck + "'");
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find("genetic algorithm, 0 of 3 solved, 3 stuck"), std::string::npos)
      << one.out;
  EXPECT_NE(one.out.find("stuck: a run whose generation had fewer than two members"),
            std::string::npos);
  const std::vector<std::string> stuck_rows = lines_of(slurp(stuck));
  ASSERT_EQ(stuck_rows.size(), 4u);
  for (std::size_t i = 1; i < stuck_rows.size(); ++i) {
    const std::vector<std::string> f = csv_fields(stuck_rows[i]);
    EXPECT_EQ(f[1] + "," + f[2] + "," + f[3], "0,0,10") << stuck_rows[i];
  }
  EXPECT_NE(run_lab("runs --count 3 --slots 2").out.find("0 of 3 solved, 3 stuck"),
            std::string::npos);
  const Outcome pair =
      run_lab("runs --count 1 --seed 6 --population 2 --max-generations 300 --csv '" + stuck + "'");
  ASSERT_EQ(pair.status, 0) << pair.err;
  EXPECT_NE(pair.out.find("0 of 1 solved, 1 stuck"), std::string::npos) << pair.out;
  EXPECT_EQ(csv_fields(lines_of(slurp(stuck))[1])[2], "82");
  EXPECT_EQ(csv_fields(lines_of(slurp(stuck))[1])[3], "166");
  // report knows a stuck run by its row: unsolved before its budget.
  const Outcome read = run_lab("report '" + stuck + "'");
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_NE(read.out.find("0 of 1 solved, 1 stuck"), std::string::npos) << read.out;
}
