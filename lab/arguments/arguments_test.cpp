/*
 * Tests the command line's parser and what is built beside it: the help, the manual page, the
 * completion script and the memory limit on counts. Most tests call parse, which supplies the
 * program's name, and then refused, which makes the checks that follow parsing, so a table's row
 * may expect its message from either stage. Rows name only a part of the message. Some tests reach
 * outside the program: they read /proc/meminfo and the README, build a tree of limit files with a
 * shell, and run the completion script in bash.
 */
#include "lab/arguments/arguments.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "lab/cli/commands.h"
#include "lab/machine/machine.h"
#include "lab/study/study.h"
#include "lab/text/text.h"
#include "testing/run_process.h"

namespace {

using namespace ga_ik;
using namespace ga_ik::lab;

// Why the parsed options' outputs could not be placed or their runs could
// not end, or "": what ga_ik_lab checks before it runs anything.
std::string refused(LabOptions options) {
  // The first fault wins: outputs, then whether the runs can end, then the ladders. A row with two
  // faults therefore has to expect the message of the earlier check.
  if (Status placed = place_outputs(options); !placed) return placed.error();
  if (Status can = check_runs_can_end(options.study); !can) return can.error();
  const Status climbs = check_ladders(options.study);
  return climbs ? "" : climbs.error();
}

// The program's name goes in front because the parser starts at argv[1]; with no words argc is 1,
// the case of a missing command. No null pointer follows the last word, so the parser has to keep
// to argc.
Result<LabOptions> parse(std::vector<const char*> words) {
  words.insert(words.begin(), "ga_ik_lab");
  return parse_lab_arguments(static_cast<int>(words.size()), words.data());
}

// Command lines that must parse, with the fields they set. Both forms of a value are used, the
// next argument and the one after '='.
TEST(LabArguments, GoodCommandLines) {
  // The seed 4000000000 is above 2147483647, the largest 32-bit signed number, and below
  // 4294967295, so a step through a signed int on its way would show.
  const Result<LabOptions> runs =
      parse({"runs", "--count", "25", "--seed", "4000000000", "--jobs=3"});
  ASSERT_TRUE(runs) << runs.error();
  EXPECT_EQ(runs.value().command, Command::runs);
  EXPECT_EQ(runs.value().study.count, 25u);
  EXPECT_EQ(runs.value().study.first_seed, 4000000000u);
  EXPECT_EQ(runs.value().jobs, 3u);

  // A file named --odd.csv can only be given after '='. The lone "-" starts with one dash, not
  // two, so it is taken as the value of --svg and kept as it is, for standard output.
  const Result<LabOptions> trace = parse({"trace", "--csv=--odd.csv", "--svg", "-"});
  ASSERT_TRUE(trace) << trace.error();
  EXPECT_EQ(trace.value().command, Command::trace);
  // trace was given no --count and still has one seed, not the 100 of the other commands.
  EXPECT_EQ(trace.value().study.count, 1u);
  EXPECT_EQ(trace.value().study.first_seed, 1u);
  EXPECT_EQ(trace.value().csv, "--odd.csv");
  EXPECT_EQ(trace.value().svg, "-");

  // No options at all, so this pins the defaults. jobs has to be the machine's core count, which
  // the parser puts in place of the 1 in LabOptions.
  const Result<LabOptions> compare = parse({"compare"});
  ASSERT_TRUE(compare);
  EXPECT_EQ(compare.value().study.count, 100u);
  EXPECT_EQ(compare.value().jobs, online_cores());
  const LabSettings defaults;
  // The default settings are turned into breeding parameters and compared with ga_ik's own
  // constants, so the lab cannot drift from the program it studies without failing here.
  EXPECT_EQ(breeding_of(compare.value().study.settings).tail_draw, kGaIkBreeding.tail_draw);
  EXPECT_EQ(breeding_of(compare.value().study.settings).flip.bound, kGaIkBreeding.flip.bound);
  EXPECT_EQ(compare.value().study.settings.max_generations, defaults.max_generations);

  // -2.5,1 follows its option as a separate argument: one leading dash does not make it an option.
  // --no-elitism has no value and must not swallow --stop after it.
  const Result<LabOptions> set =
      parse({"runs", "--target", "-2.5,1", "--links", "4,3", "--mutation", "1/3", "--tail", "0",
             "--no-elitism", "--stop", "0.1", "--max-generations", "50"});
  ASSERT_TRUE(set) << set.error();
  const LabSettings& s = set.value().study.settings;
  // Exact comparison is right here: -2.5 and 3 have exact binary forms, and 0.1 below is the
  // double nearest to the same decimal text on both sides.
  EXPECT_EQ(s.arm.target_x, -2.5);
  EXPECT_EQ(s.arm.link2, 3.0);
  EXPECT_EQ(s.mutation_k, 1u);
  EXPECT_EQ(s.mutation_d, 3u);
  EXPECT_EQ(s.tail, 0u);
  EXPECT_FALSE(s.elitism);
  EXPECT_EQ(s.stop, 0.1);
  EXPECT_EQ(s.max_generations, 50);

  // The values split at ';' because a target holds a comma. --tail comes after --vary on purpose:
  // each value's settings must include options given later on the line.
  const Result<LabOptions> sweep = parse({"sweep", "--vary", "target=2,3;6,1", "--tail", "3"});
  ASSERT_TRUE(sweep) << sweep.error();
  // An ASSERT, since the lines below index the second value and would read past the end of a
  // shorter list.
  ASSERT_EQ(sweep.value().study.values.size(), 2u);
  EXPECT_EQ(sweep.value().study.values[1].text, "6,1");
  EXPECT_EQ(sweep.value().study.values[1].settings.arm.target_x, 6.0);
  EXPECT_EQ(sweep.value().study.values[1].settings.tail, 3u) << "the other settings stay";

  // sweep --help is the telling case: a sweep without --vary is an error, yet asking for its help
  // is not, because help is settled before that check.
  for (const auto& words :
       {std::vector<const char*>{"--help"}, {"runs", "--help"}, {"-h"}, {"sweep", "--help"}}) {
    const Result<LabOptions> help = parse(words);
    EXPECT_TRUE(help) << help.error();
    EXPECT_EQ(help.value().command, Command::help);
  }
  EXPECT_EQ(parse({"--version"}).value().command, Command::version);
}

// Each row is a command line that must fail, with a part of its message. Some numbers are chosen
// for the arithmetic behind them. 9223372036854775808 is 2^63, and times 2 values it would wrap to
// 0 in 64 bits and look small. With links 5 and 4 the tip reaches from 5 - 4 = 1 to 5 + 4 = 9, so
// targets at distances 10 and 0.5 are both out of reach.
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
      {{"trace", "--count", "3"},                    "--count is not taken by trace; see help trace"},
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
      {{"runs", "--count", "0"},                     "--count must be from 1 to "},
      {{"runs", "--count", "99999999999"},           "--count must be from 1 to "},
      {{"compare", "--count", "4294967296"},         "--count times the 2 searches must be"},
      {{"runs", "--count", "99999999999999999999"},  "whole number"},
      {{"trace", "--seed", "4294967296"},            "--seed must be at most 4294967295"},
      {{"runs", "--seed", "4294967295", "--count", "2"},
       "seeds 4294967295 to 4294967296 run past 4294967295, the last seed"},
      {{"runs", "--shard", "0/3"},                   "--shard needs K/N with 1 <= K <= N"},
      {{"runs", "--shard", "4/3"},                   "--shard needs K/N"},
      {{"runs", "--count", "2", "--shard", "1/3"},   "--shard 1/3 holds no seed of 2"},
      {{"report"},                                   "report needs the CSV files"},
      {{"report", "--count", "3", "x.csv"},          "--count is not taken by report"},
      {{"runs", "--jobs", "0"},                      "--jobs must be from 1 to 256"},
      {{"trace", "--svg", ""},                       "needs a file name"},
      {{"trace", "--csv", "same", "--svg", "same"},  "same file"},
      {{"trace", "--csv", "same", "--svg", "./same"}, "same file"},
      {{"trace", "--csv", "-", "--svg", "-"},        "both go to standard output"},
      {{"trace", "--html", "a", "--csv", "./a"},     "--csv and --html name the same file"},
      {{"runs", "--html", "a.html"},                 "--html is not taken by runs"},
      {{"trace", "--html", "a.html", "--max-generations", "2000001"},
       "--html replays at most 2000000 generations"},
      // Arguments are quoted, with control characters escaped.
      {{"walk\nthis\x1b[2J"},                        "'walk\\nthis\\x1b[2J'"},
      {{"runs", "--count", "it's"},                  "'it\\'s'"},
      // Settings.
      {{"runs", "--target", "2"},                    "--target needs two numbers"},
      {{"runs", "--target", "nan,1"},                "--target needs two numbers"},
      {{"runs", "--target", "inf,1"},                "--target needs two numbers"},
      // Settings whose fitness would overflow float, or whose tip would
      // round to zero.
      {{"trace", "--links", "1e39,1e39", "--max-generations", "10"}, "--links needs two lengths"},
      {{"runs", "--links", "5,1e-7"},                "--links needs two lengths L1,L2 from 0.000001"},
      {{"runs", "--target", "2,1000001"},            "--target needs two numbers X,Y from -1000000"},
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
      // Values are compared as the settings they make, not as text.
      {{"sweep", "--vary", "tail=1,01"},             "names '01' twice"},
      {{"sweep", "--vary", "target=2,3;2.0,3"},      "names '2.0,3' twice"},
      {{"sweep", "--vary", "tail=1,2", "--tail", "3"}, "--vary tail and --tail both set tail"},
      {{"sweep", "--vary", "target=2,3;10,0"},       "with target '10,0': target (10, 0) is out"},
      {{"sweep", "--vary", "tail=1,2", "--count", "4294967296"}, "--count times the 2 values"},
      // count * values would wrap around.
      {{"sweep", "--vary", "tail=1,2", "--count", "9223372036854775808"},
       "--count times the 2 values must be from 1 to "},
      // The nearest pair lies a little beyond the stop distance: enough
      // digits to show it.
      {{"trace", "--target", "9.05,0"},              "within 0.05 of target (9.05, 0): the nearest is 0.050000001 away"},
  };
  // clang-format on
  for (const Row& row : rows) {
    // A row may fail in the parser or in the checks after it. If both accept it, error is empty,
    // the search finds nothing and the row is reported.
    const Result<LabOptions> parsed = parse(row.words);
    const std::string error = parsed ? refused(parsed.value()) : parsed.error();
    EXPECT_NE(error.find(row.error), std::string::npos) << row.error << ": " << error;
    // Messages must stay on one line and carry no escape character even when the argument does.
    // The row with walk, a newline and \x1b is there to try this.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
  }
}

// Rows mostly come in pairs, the last accepted value and the first refused one, so a limit moved
// by one step fails on one side. Some limits depend on another option: a population of 12 needs 12
// evaluations for its first generation, so 12 passes and 11 does not.
TEST(LabArguments, EveryLimitTakesItsEdgeAndRefusesOnePast) {
  // Each limit's last accepted value beside its first refused one. A
  // budget of generations lets any arm run, so that the grid's reach is not
  // what a row tests.
  const std::string most = std::to_string(max_runs());
  // The cap depends on the machine's memory, so its edges are computed and not written as
  // literals.
  const std::string past = std::to_string(max_runs() + 1);
  // compare makes two searches for each seed, so half the cap is the most it can take. With a cap
  // of 100001 half is 50000, which makes 100000 searches and passes; 50001 makes 100002 and fails.
  const std::string half = std::to_string(max_runs() / 2);
  const std::string half_past = std::to_string(max_runs() / 2 + 1);
  // Ladders of 64 rungs and of 65.
  std::string targets = "1", budgets = "1";
  // The lists already hold "1", so counting from 2 to 64 gives 64 different rungs. They must
  // differ, since a repeated rung is refused with another message.
  for (int rung = 2; rung <= 64; ++rung) {
    targets += "," + std::to_string(rung);
    budgets += "," + std::to_string(rung);
  }
  // One more value makes 65 rungs, the first length refused.
  const std::string targets_past = targets + ",65", budgets_past = budgets + ",65";
  // The words point into the strings built above, so those have to stay alive and unchanged until
  // the last row is parsed.
  struct Row {
    std::vector<const char*> words;
    const char* error;  // nullptr: accepted; else a part of the message
  };
  // clang-format off
  const Row rows[] = {
      {{"runs", "--tail", "10"},                              nullptr},
      {{"runs", "--tail", "11"},                              "--tail needs a whole number from 0 to 10"},
      {{"runs", "--tail", "0"},                               nullptr},
      {{"runs", "--mutation", "65536/65536"},                 nullptr},
      {{"runs", "--mutation", "1/65537"},                     "--mutation needs K/D"},
      {{"runs", "--mutation", "0/1", "--max-generations", "9"}, nullptr},
      {{"runs", "--mutation", "2/1"},                         "--mutation needs K/D"},
      {{"runs", "--mutation", "1/0"},                         "--mutation needs K/D"},
      {{"runs", "--crossover", "65536/65536"},                nullptr},
      {{"runs", "--crossover", "1/65537"},                    "--crossover needs K/D with 0 <= K <= D and 1 <= D <= 65536"},
      {{"runs", "--crossover", "0/1"},                        nullptr},
      {{"runs", "--crossover", "2/1"},                        "--crossover needs K/D"},
      {{"runs", "--crossover", "1/0"},                        "--crossover needs K/D"},
      {{"runs", "--target", "1000000,-1000000", "--links", "1000000,1000000", "--max-generations", "9"}, nullptr},
      {{"runs", "--target", "1000000.1,0", "--max-generations", "9"}, "--target needs two numbers"},
      {{"runs", "--links", "0.000001,1000000", "--target", "1000000,0", "--max-generations", "9"}, nullptr},
      {{"runs", "--links", "0.0000009,1", "--max-generations", "9"}, "--links needs two lengths"},
      {{"runs", "--links", "1,1000000.1", "--max-generations", "9"}, "--links needs two lengths"},
      {{"runs", "--stop", "1e-300", "--max-generations", "9"}, nullptr},
      {{"runs", "--stop", "0"},                               "--stop needs a finite number above 0"},
      {{"runs", "--max-generations", "1"},                    nullptr},
      {{"runs", "--max-generations", "0"},                    "--max-generations needs"},
      {{"runs", "--max-generations", "2147483647"},           nullptr},
      {{"runs", "--max-generations", "2147483648"},           "--max-generations needs"},
      {{"runs", "--panel", "restarts", "--svg", "a.svg"},     nullptr},
      {{"runs", "--panel", "fitness", "--svg", "a.svg"},      "--panel needs one of poses, generations, solved, restarts"},
      {{"trace", "--panel", "fitness", "--svg", "a.svg"},     nullptr},
      {{"runs", "--panel", "solved"},                         "--panel needs --svg"},
      {{"runs", "--panel", "", "--svg", "a.svg"},             "--panel needs a panel's name, not ''"},
      {{"report", "--panel", "medians", "--svg", "a.svg", "x.csv"}, nullptr},
      {{"report", "--panel", "pose", "--svg", "a.svg", "x.csv"}, "--panel needs one of"},
      {{"runs", "--figure", "column", "--svg", "a.svg"},      nullptr},
      {{"sweep", "--vary", "tail=1,2", "--figure", "slide", "--svg", "a.svg"}, nullptr},
      {{"runs", "--figure", "poster", "--svg", "a.svg"},      "--figure needs page, column or slide, not 'poster'"},
      {{"runs", "--figure", "slide"},                         "--figure needs --svg"},
      {{"runs", "--max-evaluations", "10"},                   nullptr},
      {{"runs", "--max-evaluations", "9"},                    "--max-evaluations needs a whole number from 10"},
      {{"runs", "--max-evaluations", "1000000000000"},        nullptr},
      {{"runs", "--max-evaluations", "1000000000001"},        "--max-evaluations needs"},
      {{"runs", "--max-evaluations", "none"},                 nullptr},
      {{"runs", "--restart", "1"},                            nullptr},
      {{"runs", "--restart", "0"},                            "--restart needs"},
      {{"runs", "--restart", "2147483647"},                   nullptr},
      {{"runs", "--restart", "2147483648"},                   "--restart needs"},
      {{"runs", "--seed", "4294967295", "--count", "1"},      nullptr},
      {{"runs", "--seed", "4294967295", "--count", "2"},      "run past 4294967295, the last seed"},
      {{"runs", "--seed", "4294967296"},                      "--seed must be at most 4294967295"},
      {{"runs", "--count", "1"},                              nullptr},
      {{"runs", "--count", "0"},                              "--count must be from 1 to"},
      {{"runs", "--count", most.c_str()},                     nullptr},
      {{"runs", "--count", past.c_str()},                     "--count must be from 1 to"},
      {{"compare", "--count", half.c_str()},                  nullptr},
      {{"compare", "--count", half_past.c_str()},             "--count times the 2 searches"},
      {{"runs", "--jobs", "1"},                               nullptr},
      {{"runs", "--jobs", "0"},                               "--jobs must be from 1 to 256"},
      {{"runs", "--jobs", "256"},                             nullptr},
      {{"runs", "--jobs", "257"},                             "--jobs must be from 1 to 256"},
      {{"runs", "--count", "3", "--shard", "3/3"},            nullptr},
      {{"runs", "--count", "3", "--shard", "4/3"},            "--shard needs K/N with 1 <= K <= N"},
      {{"runs", "--count", "3", "--shard", "0/3"},            "--shard needs K/N with 1 <= K <= N"},
      {{"runs", "--count", "3", "--shard", "1/4"},            "--shard 1/4 holds no seed of 3"},
      {{"trace", "--html", "-", "--max-generations", "2000000"}, nullptr},
      {{"trace", "--html", "-", "--max-generations", "2000001"}, "--html replays at most 2000000"},
      {{"runs", "--population", "2"},                         nullptr},
      {{"runs", "--population", "0"},                         "--population needs an even whole number from 2 to 1000"},
      {{"runs", "--population", "7"},                         "--population needs an even whole number"},
      {{"runs", "--population", "1000"},                      nullptr},
      {{"runs", "--population", "1002"},                      "--population needs"},
      {{"runs", "--slots", "1"},                              nullptr},
      {{"runs", "--slots", "0"},                              "--slots needs a whole number from 1 to 1000000"},
      {{"runs", "--slots", "1000000"},                        nullptr},
      {{"runs", "--slots", "1000001"},                        "--slots needs"},
      {{"runs", "--population", "12", "--max-evaluations", "12"}, nullptr},
      {{"runs", "--population", "12", "--max-evaluations", "11"}, "--max-evaluations 11 does not hold the first population of 12"},
      {{"trace", "--html", "-", "--population", "1000", "--max-generations", "27872"}, nullptr},
      {{"trace", "--html", "-", "--population", "1000", "--max-generations", "27873"}, "--html replays at most 27872 generations"},
      {{"runs", "--targets", targets.c_str()},                nullptr},
      {{"runs", "--targets", targets_past.c_str()},           "--targets takes at most 64 values"},
      {{"runs", "--budgets", budgets.c_str()},                nullptr},
      {{"runs", "--budgets", budgets_past.c_str()},           "--budgets takes at most 64 values"},
      {{"runs", "--targets", "1,0.05"},                       nullptr},
      {{"runs", "--targets", "1,0.049"},                      "target 0.049 is below the stop distance 0.05"},
      {{"sweep", "--vary", "stop=0.05,0.1", "--targets", "0.05"}, "with stop '0.1': target 0.05 is below"},
      {{"runs", "--targets", "0"},                            "--targets needs fitness values above 0"},
      {{"runs", "--targets", "1,0.5,1"},                      "--targets names '1' twice"},
      {{"runs", "--stop", "1e-6", "--targets", "1e-6", "--max-generations", "9"}, "target 1e-06 is out of reach"},
      {{"runs", "--budgets", "1"},                            nullptr},
      {{"runs", "--budgets", "0"},                            "--budgets needs whole numbers of evaluations from 1"},
      {{"runs", "--budgets", "1000000000000"},                nullptr},
      {{"runs", "--budgets", "1000000000001"},                "--budgets needs whole numbers"},
      {{"runs", "--budgets", "10,10"},                        "--budgets names '10' twice"},
      {{"runs", "--improvements", "", "--count", "2"},        "option --improvements needs a file name"},
      {{"runs", "--csv", "-", "--improvements", "/dev/stdout"}, "--csv and --improvements cannot both go to standard output"},
  };
  // clang-format on
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    // The index is kept for the messages, because a row that should be accepted has no text of its
    // own to show.
    const Row& row = rows[i];
    const Result<LabOptions> parsed = parse(row.words);
    const std::string error = parsed ? refused(parsed.value()) : parsed.error();
    // Accepted means that the parser and all of the checks in refused pass, so the message must be
    // empty and not merely different.
    if (!row.error)
      EXPECT_EQ(error, "") << "row " << i;
    else
      EXPECT_NE(error.find(row.error), std::string::npos) << "row " << i << ": " << error;
  }
}

// Checks that the limit is the smallest found on the way from a cgroup up to the root, using
// ordinary files in a temporary folder in place of the kernel's.
TEST(LabArguments, TheCgroupLimitIsTheTightestUpTheTree) {
  // A tree as Slurm makes it: the job's limit two cgroups above the task's,
  // a looser one at the step, none ("max") at the task.
  const std::string root = temp_path("cgroups");
  // Three levels, so that the tight limit lies neither at the starting point nor at its parent.
  const std::string task = "/job_7/step_0/task_0";
  // Writes 268435456 (256 MiB) at the job, 1073741824 (1 GiB) at the step and max at the task. The
  // parts are joined by &&, so a result of 0 means that every one of them worked.
  ASSERT_EQ(std::system(("mkdir -p '" + root + task + "' && echo 268435456 >'" + root +
                         "/job_7/memory.max' && echo 1073741824 >'" + root +
                         "/job_7/step_0/memory.max' && echo max >'" + root + task + "/memory.max'")
                            .c_str()),
            0);
  // From the task the walk meets max, 1 GiB and 256 MiB, and the last is the smallest. Stopping at
  // the first number would give 1 GiB.
  EXPECT_EQ(tightest_cgroup_limit(root, task, "memory.max"), 268435456u);
  EXPECT_EQ(tightest_cgroup_limit(root, "/job_7/step_0", "memory.max"), 268435456u);
  // At the root and where no file says a number, no limit.
  EXPECT_EQ(tightest_cgroup_limit(root, "/", "memory.max"), UINT64_MAX);
  // A path that does not exist has no file to read, and the root has none yet, so the answer is
  // the largest 64-bit number, which stands for no limit.
  EXPECT_EQ(tightest_cgroup_limit(root, "/elsewhere", "memory.max"), UINT64_MAX);
  // Written only now, because the two checks above need a root without a limit. 65536 is below the
  // job's number, so the result shows that the walk includes the root itself.
  ASSERT_EQ(std::system(("echo 65536 >'" + root + "/memory.max'").c_str()), 0);
  EXPECT_EQ(tightest_cgroup_limit(root, task, "memory.max"), 65536u);
}

// Works out the cap on runs a second time, from /proc/meminfo, and compares it with max_runs. This
// needs a Linux /proc.
TEST(LabArguments, TheCountsCapIsAQuarterOfTheMemoryAt224BytesARun) {
  // The memory as the kernel reports it, read apart from the lab's sysconf.
  std::FILE* info = std::fopen("/proc/meminfo", "r");
  ASSERT_NE(info, nullptr);
  unsigned long long kilobytes = 0;
  // One converted number is expected. The blank in the format matches the run of spaces that pads
  // the figure, and the literal text only matches if MemTotal is the first entry.
  ASSERT_EQ(std::fscanf(info, "MemTotal: %llu kB", &kilobytes), 1);
  std::fclose(info);
  // The kernel's kB are units of 1024 bytes. With 16 GiB, 16777216 kB, a quarter is 4294967296
  // bytes, and at 224 bytes a run that is 19173961 runs, rounded down.
  const unsigned long long quarter = kilobytes * 1024 / 4 / 224;
  // The quarter is first raised to at least 100000, which matters below 89600000 bytes of memory,
  // and then held to 2^32, the number of different seeds from 0 to 4294967295, or to what an
  // unsigned long can hold if that is less.
  const unsigned long long expected =
      std::min(std::max(quarter, 100000ull),
               std::min<unsigned long long>(1ull << 32, std::numeric_limits<unsigned long>::max()));
  // Limits of the process or its cgroup only lower the cap (the process
  // test under ulimit -v pins that); without any it is the machine's.
  EXPECT_LE(max_runs(), expected);
  // From here on nothing can fail: the limits are read only to decide whether a cap lower than
  // expected deserves a note in the output.
  rlimit space{}, data{};
  getrlimit(RLIMIT_AS, &space);
  getrlimit(RLIMIT_DATA, &data);
  // This file may not exist, for instance under cgroup v1. limit then keeps its first text, max,
  // and counts as no limit.
  std::FILE* cgroup = std::fopen("/sys/fs/cgroup/memory.max", "r");
  char limit[32] = "max";
  if (cgroup) {
    // If nothing can be read the text becomes empty. It then does not start with max, so the note
    // below is not printed on a guess.
    if (!std::fgets(limit, sizeof limit, cgroup)) limit[0] = '\0';
    std::fclose(cgroup);
  }
  // The search for max at position 0 tests a prefix, since the line read still carries its
  // newline. The note appears when none of the limits looked at here accounts for the lower cap.
  if (space.rlim_cur == RLIM_INFINITY && data.rlim_cur == RLIM_INFINITY &&
      std::string(limit).rfind("max", 0) == 0 && max_runs() < expected)
    std::printf("the cap is below the machine's memory: a cgroup's limit, as v1 sets it\n");
}

// Near misses must name the likely word, two of them where both are as near (--sed), and words far
// from everything, such as xyzzy, must get no suggestion at all.
TEST(LabArguments, MistypedOptionsGetTheNearestAndEveryCommandTakesVersion) {
  struct Row {
    std::vector<const char*> words;
    const char* said;
  };
  // clang-format off
  const Row rows[] = {
      {{"runs", "--cout", "5"},             "unknown option '--cout' (did you mean --count?); see --help"},
      {{"runs", "--max-generation", "5"},   "did you mean --max-generations?"},
      {{"runs", "--elitism"},               "did you mean --no-elitism?"},
      {{"runs", "--sed", "5"},              "did you mean --seed or --svg?"},
      {{"runz"},                            "unknown command 'runz' (did you mean runs?); see --help"},
      {{"help", "runz"},                    "not 'runz' (did you mean runs?)"},
      {{"sweep", "--vary", "mutaton=1/100"}, "not 'mutaton=1/100' (did you mean mutation?)"},
      {{"xyzzy"},                           "unknown command 'xyzzy'; see --help"},
      {{"runs", "--frobnicate"},            "unknown option '--frobnicate'; see --help"},
  };
  // clang-format on
  for (const Row& row : rows)
    EXPECT_NE(parse(row.words).error().find(row.said), std::string::npos)
        << row.said << ": " << parse(row.words).error();
  // No command gets what it would need to run: sweep lacks --vary and report lacks its files.
  // --version must still win, since the parser settles it before it asks for them.
  for (const char* command : {"runs", "trace", "compare", "sweep", "report"}) {
    const Result<LabOptions> version = parse({command, "--version"});
    ASSERT_TRUE(version) << command << ": " << version.error();
    EXPECT_EQ(version.value().command, Command::version) << command;
    EXPECT_NE(lab_usage(Command::runs).find("--version"), std::string::npos);
  }
}

// Covers the messages that list the commands, the help of report, and how a long argument is
// shortened when it is quoted.
TEST(LabArguments, MessagesNameReportAndCutLongArguments) {
  EXPECT_NE(parse({}).error().find("(runs, trace, compare, sweep or report)"), std::string::npos);
  EXPECT_NE(parse({"help", "dance"}).error().find("compare, sweep and report, not 'dance'"),
            std::string::npos);
  // report has a help of its own, which names its files and no settings.
  for (const auto& words :
       {std::vector<const char*>{"help", "report"}, {"report", "--help"}, {"report", "-h"}}) {
    // The three ways to ask must lead to the same topic, though the first goes through read_help
    // and the other two through the ordinary options.
    const Result<LabOptions> help = parse(words);
    ASSERT_TRUE(help) << help.error();
    EXPECT_EQ(help.value().topic, Command::report);
  }
  const std::string report = lab_usage(Command::report);
  // rfind with position 0 only matches at the start, so the usage line has to come first in the
  // text.
  EXPECT_EQ(report.rfind("usage: ga_ik_lab report [OPTIONS] FILE...\n", 0), 0u) << report;
  // report reads finished CSV files and runs nothing, so an option for a setting, like --tail, has
  // no place in its help.
  EXPECT_EQ(report.find("--tail"), std::string::npos) << report;
  EXPECT_NE(lab_usage().find("\n  report "), std::string::npos);
  // An argument of 100,000 characters is said in 60 and its length, cut
  // where a character starts.
  const std::string seed(100000, '9');
  // 100,000 nines do not fit in 64 bits, so the number is refused and its text is quoted: the
  // first 60 characters and then the full length in bytes.
  const std::string said = parse({"runs", "--seed", seed.c_str()}).error();
  EXPECT_EQ(said, "option --seed needs a whole number, not '" + seed.substr(0, 60) +
                      "...' (100000 bytes)");
  // 59 letters, one character of two bytes and a z make 62 bytes. A cut after 60 bytes would split
  // the two-byte character, so the text ends after 59.
  EXPECT_EQ(ga_ik::lab::quoted(std::string(59, 'a') + "\xc3\xa9z"),
            "'" + std::string(59, 'a') + "...' (62 bytes)");
  // Exactly 60 bytes is the longest argument shown whole, without dots or a length.
  EXPECT_EQ(ga_ik::lab::quoted(std::string(60, 'a')), "'" + std::string(60, 'a') + "'");
}

// A stop distance of 0.004 is refused in the table of bad command lines, because the nearest pair
// of genes is 0.00477 away and a run could never stop. With a limit on generations or evaluations
// each run ends anyway, so the same distance must pass, whether the limit is an option or the
// setting that is swept.
TEST(LabArguments, UnreachableGridTargetRunsUnderABudget) {
  for (const auto& words :
       {std::vector<const char*>{"runs", "--stop", "0.004", "--max-generations", "10"},
        {"runs", "--stop", "0.004", "--max-evaluations", "100"},
        {"sweep", "--vary", "max-generations=10,20", "--stop", "0.004"},
        {"sweep", "--vary", "max-evaluations=100,200", "--stop", "0.004"}}) {
    // Parsing alone does not prove it: the reach is checked by refused, which needs the parser to
    // have marked the study as bounded.
    const Result<LabOptions> parsed = parse(words);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(refused(parsed.value()), "");
  }
}

// Looks for the options, defaults and ranges by their text, so changing a default in the code also
// means changing it here.
TEST(LabArguments, HelpGivesEveryOptionItsDefaultAndLimitsInEightyColumns) {
  const std::string usage = lab_usage();
  for (const char* part :
       {"--count N",           "default 100",     "--seed S",    "--jobs J",
        "--vary NAME",         "--csv FILE",      "--svg FILE",  "--target X,Y",
        "default 2,3",         "--links L1,L2",   "default 5,4", "--mutation K/D",
        "default 2/100",       "1 <= D <= 65536", "--tail N",    "0 to 10",
        "default 5",           "--no-elitism",    "--stop D",    "default 0.05",
        "--max-generations G", "default 1000000", "--version",   "ga_ik's ten unless --population"})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  // Walks line by line. It counts on the text ending in a newline, since each step moves past the
  // next newline found.
  std::size_t start = 0;
  while (start < usage.size()) {
    const std::size_t end = usage.find('\n', start);
    // The length leaves out the newline and counts bytes, which equals columns as long as the help
    // is plain ASCII.
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    start = end + 1;
  }
}

// Holds the README to the same table as the help. A change to a setting's name, meaning, default
// or range, or to the order of the rules, has to be made in the README as well.
TEST(LabArguments, TheReadmesTableOfSettingsIsTheHelps) {
  // Each row of the README's table: the option, its meaning (code marks
  // aside), its default and the values it takes, in the table's order.
  std::FILE* readme = std::fopen(GA_IK_README_PATH, "r");
  ASSERT_NE(readme, nullptr) << GA_IK_README_PATH;
  std::vector<std::vector<std::string>> rows;
  // Becomes true at the heading "### Settings" and false at the next heading of that level, so
  // similar tables elsewhere in the README are left out.
  bool in_settings = false;
  // fgets returns at most 1023 characters at a time, so a row of the table has to be shorter than
  // that to be read in one piece.
  for (char line[1024]; std::fgets(line, sizeof line, readme);) {
    const std::string text = line;
    if (text.rfind("### ", 0) == 0) in_settings = text == "### Settings\n";
    // Only rows whose first cell is an option in code marks count, which skips the table's header,
    // the line under it and the prose around it.
    if (!in_settings || text.rfind("| `--", 0) != 0) continue;
    // The cells between the bars, without their blanks. No cell holds a bar.
    std::vector<std::string> cells;
    // Starts at 1 to step over the leading bar, and each turn takes the text up to the next one.
    // After the last bar only the newline is left, so no further cell is made.
    for (std::size_t at = 1, bar; (bar = text.find('|', at)) != std::string::npos; at = bar + 1) {
      std::string cell = text.substr(at, bar - at);
      cell.erase(std::remove(cell.begin(), cell.end(), '`'), cell.end());
      const std::size_t first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
      // A cell of blanks alone has no first character to start from and becomes empty. Otherwise "
      // --tail N " has its first character at 1 and its last at 8, and the 8 characters between
      // are kept.
      cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    rows.push_back(cells);
  }
  std::fclose(readme);
  const std::string help = lab_usage();
  const LabSettings defaults;
  // The sizes must agree before the loop, which takes a row and a rule by the same index.
  ASSERT_EQ(rows.size(), setting_rules().size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SettingRule& rule = setting_rules()[i];
    // A rule without a value is a flag: its first cell is the bare option, and its cells for the
    // default and the values taken must be empty.
    const std::string option =
        setting_option(rule) + (rule.value ? " " + std::string(rule.value) : "");
    // All four cells are read below, so a row with a missing bar has to stop the test here.
    ASSERT_EQ(rows[i].size(), 4u) << "row " << i;
    EXPECT_EQ(rows[i][0], option) << "row " << i;
    EXPECT_EQ(rows[i][1], rule.meaning) << "row " << i;
    EXPECT_EQ(rows[i][2], rule.value ? rule.csv(defaults) : "") << "row " << i;
    EXPECT_EQ(rows[i][3], rule.value ? rule.need : "") << "row " << i;
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

// Checks the ways to reach a command's help, that options of other commands stay out of it, and
// what "--" does at the end of the line.
TEST(LabArguments, EachCommandHasItsOwnHelpWithItsOwnOptions) {
  // The last form puts an option before -h: the words in front are read and accepted, and then the
  // help takes over.
  for (const auto& words : {std::vector<const char*>{"help", "trace"},
                            {"trace", "--help"},
                            {"trace", "-h"},
                            {"trace", "--seed", "3", "-h"}}) {
    const Result<LabOptions> help = parse(words);
    ASSERT_TRUE(help) << help.error();
    EXPECT_EQ(help.value().command, Command::help);
    EXPECT_EQ(help.value().topic, Command::trace);
  }
  const std::string trace = lab_usage(Command::trace), runs = lab_usage(Command::runs);
  EXPECT_NE(trace.find("usage: ga_ik_lab trace"), std::string::npos);
  EXPECT_NE(trace.find("--html FILE"), std::string::npos);
  // trace follows a single seed, so its help must not offer --count; in the same way the help of
  // runs must not offer --html or --vary.
  EXPECT_EQ(trace.find("--count N"), std::string::npos);
  EXPECT_EQ(runs.find("--html"), std::string::npos);
  EXPECT_EQ(runs.find("--vary"), std::string::npos);
  EXPECT_NE(lab_usage(Command::sweep).find("--baseline V"), std::string::npos);
  for (const Command topic :
       {Command::help, Command::runs, Command::trace, Command::compare, Command::sweep}) {
    const std::string usage = lab_usage(topic);
    // The same limit of 80 as for the whole help, applied to each topic, since a line may appear
    // in one of them only.
    for (std::size_t start = 0; start < usage.size();) {
      const std::size_t end = usage.find('\n', start);
      EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
      start = end + 1;
    }
  }
  // "--" ends the options, and no command takes other arguments.
  EXPECT_TRUE(parse({"runs", "--count", "2", "--"}));
  // After "--" the word --count is no longer an option but an argument, and runs takes none, so
  // this fails for a different reason than a missing value.
  EXPECT_FALSE(parse({"runs", "--", "--count"}));
  EXPECT_FALSE(parse({"help", "walk"}));
}

// The options a command's --help lists, in order.
std::vector<std::string> help_options(const std::string& command) {
  // The last alternative takes every other name, so a new command needs its own line here or it
  // would be checked against the help of report.
  const std::optional<Command> topic = command == "runs"      ? Command::runs
                                       : command == "trace"   ? Command::trace
                                       : command == "compare" ? Command::compare
                                       : command == "sweep"   ? Command::sweep
                                                              : Command::report;
  std::vector<std::string> options;
  const std::string usage = lab_usage(topic);
  // An option's line starts with two blanks and "--". at is the newline before it, so at + 3 is
  // the first dash, and the name ends at the next blank or newline: "  --seed S" gives --seed.
  for (std::size_t at = usage.find("\n  --"); at != std::string::npos;
       at = usage.find("\n  --", at + 1)) {
    const std::size_t end = usage.find_first_of(" \n", at + 3);
    options.push_back(usage.substr(at + 3, end - at - 3));
  }
  return options;
}

// What bash offers for the last of words after "ga_ik_lab", one a line.
std::string completed(const std::string& script, const std::string& words) {
  // Does by hand what bash does at a Tab: loads the script, fills COMP_WORDS and COMP_CWORD, calls
  // the function and prints COMPREPLY. The index is the number of blanks plus one, so "runs
  // --figure c" has 2 blanks and points at word 3, the c. A blank at the end adds an empty word to
  // complete. The words go to the shell unquoted, so they must not be empty, hold special
  // characters or be parted by more than one blank.
  const std::string run = "bash -c '. \"" + script + "\"; COMP_WORDS=(ga_ik_lab " + words +
                          (words.back() == ' ' ? "\"\"" : "") + "); COMP_CWORD=" +
                          std::to_string(std::count(words.begin(), words.end(), ' ') + 1) +
                          "; _ga_ik_lab; printf \"%s\\n\" \"${COMPREPLY[@]}\"'";
  std::FILE* pipe = popen(run.c_str(), "r");
  // Returned as text, so that the comparison in the test fails and shows the reason.
  if (!pipe) return "no bash";
  std::string offered;
  for (int c; (c = std::fgetc(pipe)) != EOF;) offered += static_cast<char>(c);
  // A failure in the shell is added to the output, so that it cannot pass for a completion that
  // offered nothing.
  if (pclose(pipe) != 0) offered += "(bash failed)";
  return offered;
}

// The manual and the completion script must know the same options as the help. The help's own text
// is taken as the reference, and the script is tried in a real bash.
TEST(LabArguments, ManualAndCompletionSayWhatHelpSays) {
  const std::string manual = lab_manual();
  EXPECT_EQ(manual.rfind(".TH GA_IK_LAB 1", 0), 0u);
  const std::string script = temp_path("completion.bash");
  std::FILE* file = std::fopen(script.c_str(), "w");
  ASSERT_NE(file, nullptr);
  const std::string completion = lab_completion();
  std::fwrite(completion.data(), 1, completion.size(), file);
  // Closed before bash is started, since part of the text may still be in the stream's buffer
  // until then.
  std::fclose(file);
  for (const std::string command : {"runs", "trace", "compare", "sweep", "report"}) {
    const std::vector<std::string> options = help_options(command);
    // Without this, a help whose layout had changed would list no options and the checks below
    // would have nothing to compare.
    ASSERT_FALSE(options.empty()) << command;
    std::string offered_by_help;
    for (const std::string& option : options) {
      offered_by_help += option + "\n";
      // Each option in the manual, its hyphens as troff's minus signs.
      std::string marked;
      // troff needs \- for a real minus sign, so --seed is looked for as \-\-seed.
      for (const char c : option) marked += c == '-' ? std::string("\\-") : std::string(1, c);
      EXPECT_NE(manual.find(".B " + marked), std::string::npos) << option;
    }
    // Compared as one text, so the script must offer the same options in the same order, with none
    // left out or added.
    EXPECT_EQ(completed(script, command + std::string(" --")), offered_by_help) << command;
  }
  // An option's values, where it takes a few; nothing where they are the
  // user's to type.
  const std::string folder = temp_path("completion_folder");
  // A real folder for the --ioh row, which expects the name of an existing folder to be completed.
  mkdir(folder.c_str(), 0700);
  struct Row {
    std::string words, offered;
  };
  // printf prints one empty line when COMPREPLY is empty, so "\n" in a row means that nothing was
  // offered. mutation= keeps its '=' because a list of values has to follow it.
  const Row rows[] = {
      {"runs --figure c", "column\n"},
      {"sweep --panel ", "solved\nmedians\ntargets\nreached\nbudgets\n"},
      {"trace --panel ", "pose\nfitness\n"},
      {"report --panel p", "poses\n"},
      {"sweep --vary mu", "mutation=\n"},
      {"runs --count ", "\n"},
      {"runs --population ", "\n"},
      {"runs --ioh " + folder, folder + "\n"},
  };
  for (const Row& row : rows) EXPECT_EQ(completed(script, row.words), row.offered) << row.words;
  // rmdir only removes an empty folder, which this one still is, as completing a name writes
  // nothing into it.
  rmdir(folder.c_str());
  std::remove(script.c_str());
}

}  // namespace
