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
            "max_generations,max_evaluations,population,slots,crossover");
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
    EXPECT_STREQ(settings, "5,2,3,5,4,2/100,5,on,0.05,none,1000000,none,10,100,1/1") << line;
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

TEST(LabCommandLine, TheCountsCapFollowsTheProcesssMemoryLimit) {
#ifdef GA_IK_SANITIZED
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  // Under ulimit -v 1000000 (KiB) a quarter of that at 224 bytes a run:
  // 1,142,857 runs, unless the machine or its cgroup holds less.
  const Outcome outcome = run_process("bash",
                                      std::string("-c \"ulimit -v 1000000; exec '") +
                                          GA_IK_LAB_PATH + "' runs --count 99999999999\"",
                                      "</dev/null");
  EXPECT_EQ(outcome.status, 2);
  unsigned long long cap = 0;
  const std::size_t at = outcome.err.find("from 1 to ");
  ASSERT_NE(at, std::string::npos) << outcome.err;
  cap = std::strtoull(outcome.err.c_str() + at + 10, nullptr, 10);
  EXPECT_LE(cap, 1142857u) << outcome.err;
  EXPECT_GE(cap, 100000u) << outcome.err;
  // Where the machine has the memory, the limit is what sets it.
  std::FILE* info = std::fopen("/proc/meminfo", "r");
  ASSERT_NE(info, nullptr);
  unsigned long long kilobytes = 0;
  ASSERT_EQ(std::fscanf(info, "MemTotal: %llu kB", &kilobytes), 1);
  std::fclose(info);
  if (kilobytes > 4000000) {
    EXPECT_EQ(cap, 1142857u) << outcome.err;
  }
  // The cap is for the runs the process holds: a part of ten holds a
  // tenth, so a study ten times the cap runs in ten parts. A study one
  // part of which is past the cap is refused, saying the parts.
  // Under ulimit -v 200000 the cap is 228,571 runs.
  const auto under_limit = [](const std::string& words) {
    return run_process(
        "bash", std::string("-c \"ulimit -v 200000; exec '") + GA_IK_LAB_PATH + "' " + words + "\"",
        "</dev/null >/dev/null", false);
  };
  if (kilobytes > 4000000) {
    const Outcome part = under_limit("runs --count 1000000 --shard 10/10 --max-generations 1");
    EXPECT_EQ(part.status, 0) << part.err;
    const Outcome whole = under_limit("runs --count 1000000 --max-generations 1");
    EXPECT_EQ(whole.status, 2) << whole.err;
    const Outcome large = under_limit("runs --count 2300000 --shard 10/10 --max-generations 1");
    EXPECT_EQ(large.status, 2);
    EXPECT_NE(large.err.find("--count over 10 parts (--shard) must be from 1 to 2285710"),
              std::string::npos)
        << large.err;
  }
}

TEST(LabCommandLine, RunningOutOfMemoryIsOneLineAndStatusOne) {
#ifdef GA_IK_SANITIZED
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  // 12 MB of address space cannot hold the 100,000 runs the cap always
  // allows with the program around them.
  const Outcome outcome = run_process("bash",
                                      std::string("-c \"ulimit -v 12000; exec '") + GA_IK_LAB_PATH +
                                          "' runs --count 100000 --max-generations 1 --jobs 1\"",
                                      "</dev/null");
  if (outcome.status == 0) GTEST_SKIP() << "the runs fitted in 12 MB";
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_EQ(outcome.err, "ga_ik_lab: out of memory: give fewer runs (--count) or more memory\n");
}

}  // namespace

namespace {

TEST(LabCommandLine, SettingsThatMakeRunsLongAreNotedBeforeTheyStart) {
  // Seed 2352 is solved in its first population (fitness 0.02362), so each
  // command ends at once whatever the note says.
  struct Row {
    const char* command;
    const char* note;  // nullptr: none
  };
  const Row rows[] = {
      {"trace --seed 2352 --stop 0.0237", "note: only 3 pairs of genes within stop 0.0237"},
      {"trace --seed 2352 --stop 0.03", nullptr},  // 7 pairs
      {"trace --seed 2352 --stop 0.0237 --max-generations 5", nullptr},
      {"runs --count 1 --seed 2352 --mutation 1/100", "note: mutation 1/100 flips fewer bits"},
      {"runs --count 1 --seed 2352 --mutation 2/100", nullptr},
      {"runs --count 1 --seed 2352 --mutation 0/100", "note: mutation 0 flips no bit"},
      {"sweep --count 1 --seed 2352 --vary mutation=1/100,3/100",
       "note: with mutation 1/100: mutation 1/100 flips fewer bits"},
      {"sweep --count 1 --seed 2352 --vary mutation=1/100,3/100 --max-evaluations 100", nullptr},
  };
  for (const Row& row : rows) {
    const Outcome outcome = run_lab(row.command);
    ASSERT_EQ(outcome.status, 0) << row.command << ": " << outcome.err;
    if (row.note)
      EXPECT_NE(outcome.err.find(row.note), std::string::npos)
          << row.command << ": " << outcome.err;
    else
      EXPECT_EQ(outcome.err.find("note:"), std::string::npos) << row.command << ": " << outcome.err;
  }
}

}  // namespace
