// ga_ik_lab as a user runs it: its exit status, what it prints and the files
// it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "solver/run_process.h"

namespace {

Outcome run_lab(const std::string& arguments) {
  // The arguments are one string in shell syntax, so callers quote their paths; input comes from
  // /dev/null, so the program cannot sit waiting for it.
  return run_process(GA_IK_LAB_PATH, arguments, "</dev/null");
}

bool exists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file) std::fclose(file);
  return file != nullptr;
}

// Whether xmllint accepts the file as XML.
bool well_formed_xml(const std::string& path) {
  return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

// Asked before well_formed_xml, where a missing xmllint would look the same as a malformed
// picture.
bool have_xmllint() { return std::system("command -v xmllint >/dev/null 2>&1") == 0; }

TEST(GaIkLab, BadArgumentsGetOneLineAndStatusTwoAndWriteNothing) {
  const std::string svg = temp_path("never.svg");
  const std::string csv = temp_path("never.csv");
  // No command, an unknown one, a missing value, counts that are zero, not a number or too large,
  // a negative seed and an unknown option. The last case gives a good CSV path before its fault,
  // so it also catches a file opened while arguments are still being read.
  const std::string bad[] = {
      "",
      "dance",
      "runs --count",
      "runs --count 0 --svg '" + svg + "'",
      "runs --count many --svg '" + svg + "'",
      "runs --count 1000000 --svg '" + svg + "'",
      "compare --count 20000 --svg '" + svg + "'",
      "trace --seed -1 --csv '" + csv + "'",
      "trace --frobnicate --csv '" + csv + "'",
      "trace --csv '" + csv + "' --seed",
  };
  for (const std::string& arguments : bad) {
    // A file left by an earlier case or run would fail the checks below.
    std::remove(svg.c_str());
    std::remove(csv.c_str());
    const Outcome outcome = run_lab(arguments);
    EXPECT_EQ(outcome.status, 2) << arguments;
    EXPECT_EQ(outcome.out, "") << arguments;
    EXPECT_EQ(outcome.err.rfind("ga_ik_lab: ", 0), 0u) << arguments << ": " << outcome.err;
    // The first newline is also the last character, so there is exactly one line. Empty output
    // would pass here, since both sides wrap to npos, but fails the prefix check above.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << arguments << ": " << outcome.err;
    EXPECT_FALSE(exists(svg)) << arguments;
    EXPECT_FALSE(exists(csv)) << arguments;
  }
}

TEST(GaIkLab, HelpListsTheCommands) {
  const Outcome outcome = run_lab("--help");
  EXPECT_EQ(outcome.status, 0);
  for (const char* word : {"usage: ga_ik_lab", "runs", "trace", "compare", "--svg", "--csv"})
    EXPECT_NE(outcome.out.find(word), std::string::npos) << word;
}

TEST(GaIkLab, TraceWritesEveryGenerationAsCsv) {
  const std::string csv = temp_path("trace.csv");
  const Outcome outcome = run_lab("trace --seed 5 --csv '" + csv + "'");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  int generations = -1;
  // The count in the printed summary is checked against the rows of the file below.
  ASSERT_EQ(std::sscanf(outcome.out.c_str(), "seed 5: %d generations", &generations), 1);

  std::istringstream lines(slurp(csv));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "generation,best,mean,worst,theta1,theta2");
  int rows = 0;
  // Declared outside the loop, so that the last row's value is still there for the final check.
  double best = 0.0;
  while (std::getline(lines, line)) {
    int generation = -1;
    double mean = 0, worst = 0, theta1 = 0, theta2 = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d,%lf,%lf,%lf,%lf,%lf", &generation, &best, &mean, &worst,
                          &theta1, &theta2),
              6)
        << line;
    // Rows are numbered from 0 without gaps.
    EXPECT_EQ(generation, rows) << line;
    // The value is an error to be made small, so the best is the lowest of the three.
    EXPECT_TRUE(best <= mean && mean <= worst) << line;
    EXPECT_TRUE(theta1 >= 0 && theta1 <= 6.28125 && theta2 >= 0 && theta2 <= 6.28125) << line;
    ++rows;
  }
  // Generation 0 has a row too: a summary of 12 generations means 13 rows, 0 to 12.
  EXPECT_EQ(rows, generations + 1);
  // Without any rows best would still be 0.0 and pass, which is why the row count is checked
  // first.
  EXPECT_LE(best, 0.05);
}

TEST(GaIkLab, PicturesAreWellFormedXml) {
  if (!have_xmllint()) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  const std::string commands[] = {"runs --count 30 --seed 10", "trace --seed 2",
                                  "compare --count 5 --seed 3"};
  for (const std::string& command : commands) {
    const std::string svg = temp_path("picture.svg");
    // Each command writes to the same name, so an old picture must not stand in for one that was
    // not written.
    std::remove(svg.c_str());
    const Outcome outcome = run_lab(command + " --svg '" + svg + "'");
    EXPECT_EQ(outcome.status, 0) << command << ": " << outcome.err;
    EXPECT_TRUE(well_formed_xml(svg)) << command;
    // xmllint accepts any well-formed XML; a viewer needs this namespace to take the file as SVG.
    EXPECT_NE(slurp(svg).find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  }
}

TEST(GaIkLab, TablesOfRunsAndComparison) {
  const Outcome runs = run_lab("runs --count 12 --seed 7");
  EXPECT_EQ(runs.status, 0) << runs.err;
  // 12 runs from seed 7 end at 7 + 12 - 1 = 18. Of the time per run only the label is checked, as
  // the figure varies between runs.
  for (const char* row : {"12 runs of the genetic algorithm, seeds 7 to 18", "generations",
                          "fitness evaluations", "rand draws", "time per run (ms)"})
    EXPECT_NE(runs.out.find(row), std::string::npos) << row;

  const Outcome compare = run_lab("compare --count 3");
  EXPECT_EQ(compare.status, 0) << compare.err;
  // With 17 good pairs among 648025, uniform picks need 648025 / 17 = 38119.1 tries on average to
  // hit one. For links 5 and 4 reaching (2, 3), the law of cosines gives cos theta2 = (4 + 9 - 25
  // - 16) / (2 * 5 * 4) = -28 / 40 = -0.7.
  for (const char* row :
       {"genetic algorithm", "random search", "648025 / 17 = 38119.1",
        "648025 pairs of valid genes, 17 within 0.05", "theta1 1.898438, theta2 3.9375",
        "cos theta2 = -0.700000", "tip (2.000000000000, 3.000000000000)"})
    EXPECT_NE(compare.out.find(row), std::string::npos) << row << "\n" << compare.out;
}

TEST(GaIkLab, UnwritableFileIsAnError) {
  const Outcome outcome = run_lab("trace --svg /nonexistent-dir/picture.svg");
  // The arguments are valid here, so the status is 1, apart from the 2 that bad arguments get.
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("cannot write /nonexistent-dir/picture.svg"), std::string::npos);
}

}  // namespace
