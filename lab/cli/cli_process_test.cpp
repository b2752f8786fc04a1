// ga_ik_lab as a user runs it: its command line, help, version and trace.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

#include "testing/lab_process.h"

namespace {

TEST(LabCommandLine, BadArgumentsGetOneLineAndStatusTwoAndWriteNothing) {
  const std::string svg = temp_path("never.svg");
  const std::string csv = temp_path("never.csv");
  const std::string bad[] = {
      "",
      "dance",
      "runs --count",
      "runs --count 0 --svg '" + svg + "'",
      "runs --count many --svg '" + svg + "'",
      "runs --count 99999999999 --svg '" + svg + "'",
      "compare --count 99999999999 --svg '" + svg + "'",
      "trace --seed -1 --csv '" + csv + "'",
      "trace --frobnicate --csv '" + csv + "'",
      "trace --csv '" + csv + "' --seed",
      "runs --svg --count --count 1",
      "runs --target 10,0 --svg '" + svg + "'",
      "runs --mutation 1/0 --csv '" + csv + "'",
      "runs --stop 0.004 --svg '" + svg + "'",
      "sweep --vary tail=1,11 --csv '" + csv + "'",
      "trace --seed 'a\nb'",
  };
  for (const std::string& arguments : bad) {
    std::remove(svg.c_str());
    std::remove(csv.c_str());
    const Outcome outcome = run_lab(arguments);
    EXPECT_EQ(outcome.status, 2) << arguments;
    EXPECT_EQ(outcome.out, "") << arguments;
    EXPECT_EQ(outcome.err.rfind("ga_ik_lab: ", 0), 0u) << arguments << ": " << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << arguments << ": " << outcome.err;
    EXPECT_FALSE(exists(svg)) << arguments;
    EXPECT_FALSE(exists(csv)) << arguments;
  }
}

TEST(LabCommandLine, HelpListsTheCommands) {
  const Outcome outcome = run_lab("--help");
  EXPECT_EQ(outcome.status, 0);
  for (const char* word : {"usage: ga_ik_lab", "runs", "trace", "compare", "--svg", "--csv"})
    EXPECT_NE(outcome.out.find(word), std::string::npos) << word;
}

TEST(LabCommandLine, TraceWritesEveryGenerationAsCsv) {
  const std::string csv = temp_path("trace.csv");
  const Outcome outcome = run_lab("trace --seed 5 --csv '" + csv + "'");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  int generations = -1;
  ASSERT_EQ(std::sscanf(outcome.out.c_str(), "seed 5: %d generations", &generations), 1);

  std::istringstream lines(slurp(csv));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line,
            "generation,evaluations,best,mean,std,worst,theta1,theta2,"
            "seed,target_x,target_y,link1,link2,mutation,tail,elitism,stop,restart,"
            "max_generations");
  int rows = 0;
  double best = 0.0;
  while (std::getline(lines, line)) {
    int generation = -1;
    unsigned long evaluations = 0;
    double mean = 0, std = 0, worst = 0, theta1 = 0, theta2 = 0;
    char settings[80] = "";
    ASSERT_EQ(std::sscanf(line.c_str(), "%d,%lu,%lf,%lf,%lf,%lf,%lf,%lf,%79s", &generation,
                          &evaluations, &best, &mean, &std, &worst, &theta1, &theta2, settings),
              9)
        << line;
    EXPECT_EQ(generation, rows) << line;
    EXPECT_EQ(evaluations, 10ul * static_cast<unsigned long>(rows + 1)) << line;
    EXPECT_TRUE(best <= mean && mean <= worst) << line;
    EXPECT_TRUE(std >= 0 && std <= worst - best) << line;
    EXPECT_TRUE(theta1 >= 0 && theta1 <= 6.28125 && theta2 >= 0 && theta2 <= 6.28125) << line;
    EXPECT_STREQ(settings, "5,2,3,5,4,2/100,5,on,0.05,none,1000000") << line;
    ++rows;
  }
  EXPECT_EQ(rows, generations + 1);
  EXPECT_LE(best, 0.05);
}

TEST(LabCommandLine, VersionComesFromTheBuild) {
  const Outcome outcome = run_lab("--version");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out.rfind("ga_ik_lab ", 0), 0u) << outcome.out;
  EXPECT_EQ(outcome.out.find("unknown"), std::string::npos) << outcome.out;
}

}  // namespace
