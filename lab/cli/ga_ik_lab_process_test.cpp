// ga_ik_lab as a user runs it: its exit status, what it prints and the files
// it writes.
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

#include "fitness/fitness.h"
#include "testing/run_process.h"

namespace {

Outcome run_lab(const std::string& arguments) {
  return run_process(GA_IK_LAB_PATH, arguments, "</dev/null");
}

bool exists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file) std::fclose(file);
  return file != nullptr;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Whether xmllint accepts the file as XML.
bool well_formed_xml(const std::string& path) {
  return std::system(("'" XMLLINT_PATH "' --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

TEST(GaIkLab, BadArgumentsGetOneLineAndStatusTwoAndWriteNothing) {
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

TEST(GaIkLab, PicturesAreWellFormedXml) {
  const std::string commands[] = {
      "runs --count 30 --seed 10",
      "trace --seed 2",
      "trace --seed 2352",  // solved in its first population
      "trace --seed 1012",  // 50,000 generations
      "compare --count 5 --seed 3",
      "runs --count 1 --seed 2352",
      "sweep --count 10 --vary mutation=1/100,5/100 --max-generations 500",  // some unsolved
      "runs --count 4 --target -3,-1 --links 2,2.5 --stop 0.1"};
  for (const std::string& command : commands) {
    const std::string svg = temp_path("picture.svg");
    std::remove(svg.c_str());
    const Outcome outcome = run_lab(command + " --svg '" + svg + "'");
    EXPECT_EQ(outcome.status, 0) << command << ": " << outcome.err;
    EXPECT_TRUE(well_formed_xml(svg)) << command;
    EXPECT_NE(slurp(svg).find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  }
}

// The fields of one CSV line, double quotes honoured.
std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

TEST(GaIkLab, PerRunCsvHasAColumnForEveryFieldAndARowForEveryRun) {
  struct Case {
    const char* command;
    const char* header;
    std::size_t rows;
  };
  const char* run =
      "seed,solved,generations,evaluations,distinct,draws,seconds,theta1,theta2,fitness,branch,"
      "target_x,target_y,link1,link2,mutation,tail,elitism,stop,restart,max_generations";
  const Case cases[] = {
      {"runs --count 7 --seed 4", "", 7},
      {"compare --count 4 --seed 4", "search,", 8},
      {"sweep --count 3 --seed 4 --vary 'target=2,3;-1,4'", "setting,value,", 6},
      {"runs --count 6 --max-generations 20", "", 6},
  };
  for (const Case& c : cases) {
    const std::string csv = temp_path("runs.csv");
    const Outcome outcome = run_lab(std::string(c.command) + " --csv '" + csv + "'");
    ASSERT_EQ(outcome.status, 0) << c.command << ": " << outcome.err;
    const std::vector<std::string> lines = lines_of(slurp(csv));
    ASSERT_EQ(lines.size(), c.rows + 1) << c.command;
    EXPECT_EQ(lines[0], std::string(c.header) + run) << c.command;
    const std::size_t columns = csv_fields(lines[0]).size();
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::vector<std::string> fields = csv_fields(lines[i]);
      ASSERT_EQ(fields.size(), columns) << c.command << ": " << lines[i];
      const std::string& branch = fields[columns - 11];
      EXPECT_TRUE(branch == "plus" || branch == "minus") << lines[i];
      const std::string& solved = fields[columns - 20];
      EXPECT_TRUE(solved == "0" || solved == "1") << lines[i];
    }
  }
}

TEST(GaIkLab, TablesOfRunsAndComparison) {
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

// A fresh, empty directory for one test.
std::string fresh_directory(const std::string& name) {
  const std::string directory = temp_path(name);
  std::system(("rm -rf '" + directory + "' && mkdir -p '" + directory + "'").c_str());
  return directory;
}

// The names in a directory, hidden ones included, one per line.
std::string listing(const std::string& directory) {
  const std::string list = directory + ".list";
  std::system(("ls -A '" + directory + "' >'" + list + "'").c_str());
  const std::string names = slurp(list);
  std::remove(list.c_str());
  return names;
}

// Faults that lost results or files, each pinned by the command that
// showed it. Every case must fail with one line on standard error.
TEST(GaIkLab, LostOutputIsAFailure) {
  struct Case {
    const char* name;
    const char* redirections;
    int status;
  };
  // clang-format off
  const Case cases[] = {
      // name                          redirections           status
      {"standard_output_full",         "</dev/null >/dev/full", 1},
      {"standard_output_closed",       "</dev/null >&-",        1},
      {"standard_output_read_only",    "</dev/null 1</dev/null", 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Outcome outcome = run_process(GA_IK_LAB_PATH, "runs --count 3", c.redirections, false);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(outcome.err.rfind("ga_ik_lab: cannot write standard output", 0), 0u)
        << c.name << ": " << outcome.err;
  }
}

TEST(GaIkLab, TwoNamesForOneFileAreRefused) {
  const std::string d = fresh_directory("same");
  std::system(
      ("touch '" + d + "/old' && ln '" + d + "/old' '" + d + "/hard' && ln -s old '" + d + "/soft'")
          .c_str());
  struct Case {
    const char* name;
    std::string csv, svg;
  };
  const Case cases[] = {
      {"dot_in_the_path", d + "/same", d + "/./same"},
      {"relative_and_absolute", d + "/same", d + "/../same/same"},
      {"hard_link", d + "/old", d + "/hard"},
      {"symbolic_link", d + "/old", d + "/soft"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run_lab("trace --seed 10 --csv '" + c.csv + "' --svg '" + c.svg + "'");
    EXPECT_EQ(outcome.status, 2) << c.name;
    EXPECT_EQ(outcome.err, "ga_ik_lab: --csv and --svg name the same file\n") << c.name;
  }
  EXPECT_EQ(slurp(d + "/old"), "");
}

TEST(GaIkLab, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  const std::string d = fresh_directory("keep");
  const std::string csv = d + "/trace.csv";
  ASSERT_EQ(run_lab("trace --seed 2 --csv '" + csv + "'").status, 0);
  const std::string before = slurp(csv);
  ASSERT_GT(before.size(), 200u * 1024);
  // A file size limit of 100 blocks with SIGXFSZ ignored makes the write fail
  // half way; then the same with the signal, which ends the process. A stop
  // distance no pair of genes reaches makes the trace 20,001 rows long,
  // whatever the breeding does.
  for (const char* trap : {"trap '' XFSZ; ", ""}) {
    const std::string command = std::string("sh -c \"ulimit -f 100; ") + trap + "exec '" +
                                GA_IK_LAB_PATH +
                                "' trace --stop 1e-9 --max-generations 20000 --csv '" + csv +
                                "'\" >/dev/null 2>&1 </dev/null";
    EXPECT_NE(std::system(command.c_str()), 0) << trap;
    EXPECT_EQ(slurp(csv), before) << trap;
    EXPECT_EQ(listing(d), "trace.csv\n") << trap;
  }
}

TEST(GaIkLab, LinkIsWrittenThrough) {
  const std::string d = fresh_directory("link");
  std::system(("touch '" + d + "/data.csv' && ln -s data.csv '" + d + "/link.csv'").c_str());
  ASSERT_EQ(run_lab("trace --seed 5 --csv '" + d + "/link.csv'").status, 0);
  EXPECT_EQ(slurp(d + "/data.csv").rfind("generation,", 0), 0u);
  EXPECT_EQ(std::system(("test -L '" + d + "/link.csv'").c_str()), 0) << "the link was replaced";
  EXPECT_EQ(listing(d), "data.csv\nlink.csv\n");
}

// The text without the lines that hold wall times, which differ run to run.
std::string without_times(const std::string& text) {
  std::string kept;
  for (const std::string& line : lines_of(text))
    if (line.find("time per run") == std::string::npos) kept += line + "\n";
  return kept;
}

// A per-run CSV without its seconds column.
std::string without_seconds(const std::string& csv) {
  const std::vector<std::string> lines = lines_of(csv);
  if (lines.empty()) return "";
  std::size_t column = 0;
  {
    std::istringstream header(lines[0]);
    for (std::string name; std::getline(header, name, ','); ++column)
      if (name == "seconds") break;
  }
  std::string kept;
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::size_t i = 0;
    for (std::string field; std::getline(fields, field, ','); ++i)
      if (i != column) kept += field + ",";
    kept += "\n";
  }
  return kept;
}

TEST(GaIkLab, OutputIsTheSameForAnyNumberOfJobs) {
  const std::string commands[] = {"runs --count 40 --seed 3", "compare --count 12 --seed 9",
                                  "sweep --count 15 --vary tail=1,5,9"};
  for (const std::string& command : commands) {
    std::string out[2], csv[2], svg[2];
    for (int j = 0; j < 2; ++j) {
      const std::string c = temp_path("jobs.csv"), v = temp_path("jobs.svg");
      const Outcome outcome = run_lab(command + (j == 0 ? " --jobs 1" : " --jobs 4") + " --csv '" +
                                      c + "' --svg '" + v + "'");
      ASSERT_EQ(outcome.status, 0) << command << ": " << outcome.err;
      out[j] = without_times(outcome.out);
      csv[j] = without_seconds(slurp(c));
      svg[j] = slurp(v);
    }
    EXPECT_EQ(out[0], out[1]) << command;
    EXPECT_EQ(csv[0], csv[1]) << command;
    EXPECT_EQ(svg[0], svg[1]) << command;
    EXPECT_GT(lines_of(csv[0]).size(), 12u) << command;
  }
}

TEST(GaIkLab, DataFileOnStandardOutputIsExactlyTheFile) {
  struct Case {
    const char* command;
    const char* option;
  };
  const Case cases[] = {{"trace --seed 5", "--csv"},
                        {"trace --seed 5", "--svg"},
                        {"runs --count 20 --jobs 2", "--svg"},
                        {"sweep --count 5 --vary elitism=on,off --max-generations 300", "--svg"}};
  for (const Case& c : cases) {
    const std::string file = temp_path("data.out");
    const Outcome to_file = run_lab(std::string(c.command) + " " + c.option + " '" + file + "'");
    const Outcome to_stdout = run_lab(std::string(c.command) + " " + c.option + " -");
    ASSERT_EQ(to_stdout.status, 0) << c.command << ": " << to_stdout.err;
    EXPECT_EQ(to_stdout.out, slurp(file)) << c.command << " " << c.option;
    EXPECT_EQ(without_times(to_stdout.err), without_times(to_file.out)) << "the table moves";
  }
}

TEST(GaIkLab, EveryLineFitsEightyColumns) {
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

TEST(GaIkLab, UnsolvedRunsAreCountedAndTheirQuantilesBounded) {
  const Outcome outcome = run_lab("runs --count 10 --seed 1 --max-generations 50");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // Seeds 1 to 10 need from 3 to thousands of generations.
  EXPECT_NE(outcome.out.find(" of 10 solved"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("> 50"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("mean unknown"), std::string::npos) << outcome.out;
}

TEST(GaIkLab, VersionComesFromTheBuild) {
  const Outcome outcome = run_lab("--version");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out.rfind("ga_ik_lab ", 0), 0u) << outcome.out;
  EXPECT_EQ(outcome.out.find("unknown"), std::string::npos) << outcome.out;
}

// Base64 to bytes, written here apart from the lab's encoder.
std::string unbase64(const std::string& text) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned word = 0;
  int bits = 0;
  for (const char c : text) {
    const std::size_t digit = digits.find(c);
    if (digit == std::string::npos) continue;
    word = (word << 6 | static_cast<unsigned>(digit)) & 0xffffff;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((word >> bits) & 0xff);
    }
  }
  return out;
}

TEST(GaIkLab, ReplayPageCarriesEveryGenerationOfTheRun) {
  const std::string csv = temp_path("replay.csv"), html = temp_path("replay.html");
  ASSERT_EQ(run_lab("trace --seed 2 --csv '" + csv + "' --html '" + html + "'").status, 0);
  const std::string page = slurp(html);
  // One file that works offline: nothing fetched, nothing linked.
  for (const char* outside : {"http:", "https:", " src=", " href=", "@import"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  const std::string key = "\"frames\":\"";
  const std::size_t start = page.find(key) + key.size();
  const std::string records = unbase64(page.substr(start, page.find('"', start) - start));
  const std::vector<std::string> rows = lines_of(slurp(csv));
  ASSERT_EQ(records.size(), (rows.size() - 1) * 49);
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(records[at]); };
  for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
    const std::size_t base = k * 49;
    const unsigned best = byte(base + 36);
    ASSERT_LT(best, 10u);
    double angles[2];
    for (unsigned j = 0; j < 2; ++j) {
      unsigned number = 0;
      for (unsigned bit = 0; bit < 10; ++bit) {
        const std::size_t at = 8 * base + 10 * (2 * best + j) + bit;
        number |= ((static_cast<unsigned>(byte(at / 8)) >> (at % 8)) & 1u) << bit;
      }
      angles[j] = number / 128.0;
    }
    unsigned slots = 0;
    for (unsigned i = 0; i < 10; ++i) slots += byte(base + 25 + i);
    float fitness = 0;
    std::memcpy(&fitness, records.data() + base + 37, sizeof fitness);
    const std::vector<std::string> fields = csv_fields(rows[k + 1]);
    EXPECT_EQ(angles[0], std::strtod(fields[6].c_str(), nullptr)) << "generation " << k;
    EXPECT_EQ(angles[1], std::strtod(fields[7].c_str(), nullptr)) << "generation " << k;
    EXPECT_EQ(fitness, std::strtof(fields[2].c_str(), nullptr)) << "generation " << k;
    EXPECT_GE(slots, 90u) << "the truncated counts leave at most ten slots";
    EXPECT_LE(slots, 100u);
  }
  std::remove(csv.c_str());
  std::remove(html.c_str());
}

TEST(GaIkLab, ReplayOfAFiftyThousandGenerationRunStaysUnderFiveMegabytes) {
  const std::string html = temp_path("long.html");
  ASSERT_EQ(run_lab("trace --seed 1012 --html '" + html + "'").status, 0);
  EXPECT_LE(slurp(html).size(), 5u * 1000 * 1000);
  std::remove(html.c_str());
}

TEST(GaIkLab, UnwritablePathIsFoundBeforeTheWork) {
  const Outcome outcome = run_lab("runs --count 1000000 --svg /nonexistent-dir/picture.svg");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "ga_ik_lab: cannot write '/nonexistent-dir/picture.svg': no directory "
            "'/nonexistent-dir'\n");
}

// The fields of a per-run CSV by column name, one map per row.
std::vector<std::map<std::string, std::string>> csv_rows(const std::string& csv) {
  const std::vector<std::string> lines = lines_of(csv);
  std::vector<std::map<std::string, std::string>> rows;
  if (lines.empty()) return rows;
  const std::vector<std::string> names = csv_fields(lines[0]);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> fields = csv_fields(lines[i]);
    std::map<std::string, std::string> row;
    for (std::size_t k = 0; k < names.size() && k < fields.size(); ++k) row[names[k]] = fields[k];
    rows.push_back(row);
  }
  return rows;
}

TEST(GaIkLab, PerRunCsvColumnsAgreeWithEachOther) {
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

TEST(GaIkLab, SweepCsvRowsCarryTheirOwnValue) {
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

TEST(GaIkLab, NewFilesTakeTheModeTheUmaskGives) {
  struct Case {
    const char* umask;
    mode_t mode;
  };
  const Case cases[] = {{"022", 0644}, {"027", 0640}, {"002", 0664}};
  for (const Case& c : cases) {
    const std::string d = fresh_directory("mode");
    const std::string command = std::string("sh -c \"umask ") + c.umask + "; exec '" +
                                GA_IK_LAB_PATH + "' runs --count 2 --csv '" + d +
                                "/new.csv'\" >/dev/null 2>&1 </dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << c.umask;
    struct stat info {};
    ASSERT_EQ(stat((d + "/new.csv").c_str(), &info), 0) << c.umask;
    EXPECT_EQ(info.st_mode & 07777, c.mode) << "umask " << c.umask;
  }
}

// Waits until the process holds a file open in the directory: its new
// output file, named or not, which /proc shows either way.
bool wait_for_open_file(pid_t pid, const std::string& directory) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (int tries = 0; tries < 2000; ++tries) {
    const std::string list = temp_path("fds.txt");
    std::system(
        ("for f in " + fds + "/*; do readlink \"$f\"; done >'" + list + "' 2>/dev/null").c_str());
    if (slurp(list).find(directory + "/") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(GaIkLab, SignalRemovesThePendingFileAndKeepsTheOldOne) {
  // A run that never reaches its stop distance takes as long as the test
  // likes; the signal comes once the pending file is there.
  // The new file has no name until it is whole, so no death leaves one
  // behind, SIGKILL's included.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2,
                           SIGALRM, SIGSEGV, SIGKILL}) {
    const std::string d = fresh_directory("signal");
    const std::string csv = d + "/out.csv";
    std::system(("printf old >'" + csv + "'").c_str());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::freopen("/dev/null", "w", stdout);
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      execl(GA_IK_LAB_PATH, GA_IK_LAB_PATH, "runs", "--count", "1", "--jobs", "1", "--stop", "1e-9",
            "--max-generations", "2000000000", "--csv", csv.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    EXPECT_TRUE(wait_for_open_file(pid, d)) << strsignal(signal);
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    bool by_the_signal = WIFSIGNALED(status) && WTERMSIG(status) == signal;
#ifdef GA_IK_SANITIZED
    // AddressSanitizer reports a SIGSEGV itself and exits instead.
    by_the_signal = by_the_signal || signal == SIGSEGV;
#endif
    EXPECT_TRUE(by_the_signal) << strsignal(signal);
    EXPECT_EQ(listing(d), "out.csv\n") << strsignal(signal);
    EXPECT_EQ(slurp(csv), "old") << strsignal(signal);
  }
}

// Attacks on the lab's output paths, each named after the fault it found.
// Every case runs in a fresh directory: the setup makes what the attack
// needs, the command runs the lab ($LAB) there, and the check is a shell
// test of what is left. A case that needs root or a missing tool is
// skipped, saying why.
TEST(GaIkLab, AttacksOnOutputPathsLoseNothing) {
  struct Case {
    const char* name;
    const char* needs;  // "root", a program that must be found, or ""
    const char* setup;
    const char* command;
    int status;
    const char* check;
  };
  // clang-format off
  const Case cases[] = {
      {"device_replaced_by_a_file", "root", "mknod devnull c 1 3",
       "$LAB runs --count 3 --csv devnull", 0, "test -c devnull"},
      {"fifo_replaced_and_its_reader_starved", "", "mkfifo f; (cat f >got &)",
       "$LAB runs --count 3 --csv f; sleep 0.2", 0,
       "test -p f && head -n 1 got | grep -q '^seed,solved'"},
      {"dev_full_reported_as_success", "", "",
       "$LAB runs --count 3 --csv /dev/full 2>\"$E\"", 1, "grep -q 'No space left on device' \"$E\""},
      {"dev_stdout_replaced_by_a_file", "", "",
       "$LAB runs --count 3 --csv /dev/stdout 2>/dev/null | cat >got", 0,
       "test -c /dev/null && head -n 1 got | grep -q '^seed,solved'"},
      {"dev_stdout_and_dash_as_two_outputs", "", "",
       "$LAB trace --csv - --svg /dev/stdout >out 2>\"$E\"", 2,
       "grep -q 'cannot both go to standard output' \"$E\""},
      {"dangling_link_replaced", "", "ln -s new.csv d.csv",
       "$LAB runs --count 3 --csv d.csv", 0,
       "test -L d.csv && head -n 1 new.csv | grep -q '^seed,solved'"},
      {"dangling_link_and_its_target_as_two_files", "", "ln -s new.csv d.csv",
       "$LAB runs --count 3 --csv d.csv --svg new.csv 2>\"$E\"", 2,
       "grep -q 'name the same file' \"$E\" && ! test -e new.csv"},
      {"owner_group_acl_and_xattr_lost", "root setfacl setfattr",
       "echo old >f; chown nobody:nogroup f; chmod 0640 f; setfacl -m u:daemon:rw f;"
       " setfattr -n user.test -v kept f",
       "$LAB runs --count 3 --csv f", 0,
       "test \"$(stat -c %U:%G f)\" = nobody:nogroup && getfacl -p f | grep -q '^user:daemon:rw-'"
       " && getfattr --only-values -n user.test f | grep -q kept && head -n 1 f | grep -q '^seed'"},
      {"setuid_kept_across_a_change_of_owner", "root setpriv",
       "chmod 0777 .; echo old >f; chmod 4755 f",
       "setpriv --reuid=nobody --regid=nogroup --clear-groups $LAB runs --count 3 --csv f", 0,
       "test \"$(stat -c %U:%a f)\" = nobody:755"},
      {"pending_files_left_by_sigpipe", "",
       "", "$LAB trace --seed 2 --csv - --svg p.svg --html p.html 2>/dev/null | head -c10 >/dev/null",
       0, "test \"$(ls -A)\" = ''"},
      {"sigxfsz_ends_the_lab", "", "echo old >t.csv",
       "(ulimit -f 20; exec $LAB trace --stop 1e-9 --max-generations 20000 --csv t.csv 2>\"$E\")", 1,
       "grep -q 'File too large' \"$E\" && test \"$(cat t.csv)\" = old && test \"$(ls -A)\" = 't.csv'"},
      {"directory_taken_as_a_file", "", "mkdir d",
       "$LAB runs --count 3 --csv d 2>\"$E\"", 1, "grep -q 'Is a directory' \"$E\" && test -d d"},
      {"long_name_refused", "", "",
       "$LAB runs --count 3 --csv "
       "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"
       "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"
       "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.csv", 0,
       "test \"$(ls -A | wc -c)\" = 251"},
      {"proc_file_said_not_to_exist", "", "",
       "$LAB runs --count 3 --csv /proc/version 2>\"$E\"", 1,
       "grep -q \"cannot create a file in '/proc'\" \"$E\""},
      {"closed_directory_blamed_on_the_file", "root setpriv",
       "mkdir shut; chmod 0555 shut",
       "setpriv --reuid=nobody --regid=nogroup --clear-groups $LAB runs --count 3 --csv shut/f.csv 2>\"$E\"",
       1, "grep -q \"cannot create a file in 'shut' (Permission denied)\" \"$E\""},
      {"sticky_directory_rename_reported", "root setpriv",
       "mkdir s; chmod 1777 s; echo old >s/f; chmod 0666 s/f",
       "setpriv --reuid=nobody --regid=nogroup --clear-groups $LAB runs --count 3 --csv s/f 2>\"$E\"", 1,
       "grep -q \"cannot write 's/f'\" \"$E\" && test \"$(cat s/f)\" = old && test \"$(ls -A s)\" = f"},
      {"raw_path_in_a_message", "", "",
       "$LAB runs --count 3 --csv \"$(printf 'no/such\\ndir\\033[2J')\" 2>\"$E\"", 1,
       "test \"$(wc -l <\"$E\")\" = 1 && grep -qF \"'no/such\\\\ndir\\\\x1b[2J'\" \"$E\""},
  };
  // clang-format on
  const bool root = geteuid() == 0;
  for (const Case& c : cases) {
    // What a case needs: root, and the programs it names. CI has them all.
    std::string missing;
    std::istringstream needs(c.needs);
    for (std::string need; needs >> need;) {
      const bool found =
          need == "root" ? root : std::system(("command -v " + need + " >/dev/null").c_str()) == 0;
      if (!found) missing += " " + need;
    }
    if (!missing.empty()) {
      if (std::getenv("CI")) ADD_FAILURE() << c.name << " needs" << missing;
      std::printf("skipped %s: it needs%s\n", c.name, missing.c_str());
      continue;
    }
    const std::string d = fresh_directory(c.name);
    if (root) std::system(("chmod 0777 '" + d + "'").c_str());
    // The command's standard error and status go beside the directory, not
    // into it, so that the checks see only what the lab left.
    const std::string script = "cd '" + d + "' && LAB='" + GA_IK_LAB_PATH + "' && E='" + d +
                               ".err' && " + (std::string(c.setup).empty() ? "true" : c.setup) +
                               " && ( " + c.command + " ) </dev/null >/dev/null; echo $? >'" + d +
                               ".status'; " + c.check;
    const std::string file = temp_path("attack.sh");
    {
      std::FILE* out = std::fopen(file.c_str(), "w");
      std::fputs(script.c_str(), out);
      std::fclose(out);
    }
    const int result = std::system(("bash '" + file + "' >/dev/null 2>&1").c_str());
    const std::string status = slurp(d + ".status");
    EXPECT_EQ(std::atoi(status.c_str()), c.status) << c.name;
    EXPECT_EQ(result, 0) << c.name << ": the check failed: " << c.check << "\n"
                         << slurp(d + ".err");
  }
}

// The worker processes of a running lab: the children of pid.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> children;
  std::istringstream list(
      slurp("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  for (pid_t child = 0; list >> child;) children.push_back(child);
  return children;
}

bool gone(pid_t pid) {
  // Reaped by init, or at least dead: a zombie's state is Z.
  const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t state = stat.rfind(") ");
  return stat.empty() || (state != std::string::npos && stat[state + 2] == 'Z');
}

// Starts a lab that runs for hours in four workers, and waits until all
// four are there.
pid_t start_long_lab(std::vector<pid_t>& workers) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(GA_IK_LAB_PATH, GA_IK_LAB_PATH, "runs", "--count", "8", "--jobs", "4", "--stop", "1e-9",
          "--max-generations", "2000000000", static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int tries = 0; tries < 500 && workers.size() < 4; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    workers = children_of(pid);
  }
  return pid;
}

TEST(GaIkLab, OrphanedWorkersDieWithTheirParent) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    std::vector<pid_t> workers;
    const pid_t pid = start_long_lab(workers);
    ASSERT_EQ(workers.size(), 4u) << strsignal(signal);
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    for (const pid_t worker : workers) {
      bool dead = false;
      for (int tries = 0; tries < 300 && !dead; ++tries) {
        dead = gone(worker);
        if (!dead) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(dead) << "worker " << worker << " outlived its parent's " << strsignal(signal);
      if (!dead) kill(worker, SIGKILL);
    }
  }
}

TEST(GaIkLab, StoppedWorkerDoesNotHangTheParent) {
  std::vector<pid_t> workers;
  const pid_t pid = start_long_lab(workers);
  ASSERT_EQ(workers.size(), 4u);
  kill(workers[0], SIGSTOP);
  kill(workers[1], SIGKILL);
  int status = 0;
  bool ended = false;
  for (int tries = 0; tries < 500 && !ended; ++tries) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(ended) << "the parent waited on its stopped worker";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  for (const pid_t worker : workers) EXPECT_TRUE(gone(worker)) << "worker " << worker;
}

TEST(GaIkLab, WorkersFollowTheCoresTheProcessMayUse) {
  if (std::system("command -v taskset >/dev/null") != 0) GTEST_SKIP() << "taskset is not installed";
  const Outcome outcome =
      run_process("taskset", std::string("-c 0 '") + GA_IK_LAB_PATH + "' --help", "</dev/null");
  EXPECT_NE(outcome.out.find("default the online cores (1)"), std::string::npos) << outcome.out;
}

TEST(GaIkLab, FewerWorkersThanAskedForStillDoTheWork) {
  // A limit of three processes for a user of its own, which nothing else
  // runs as: the lab and two workers of the four asked for. The user is
  // this test's alone, taken from its process id, so that test runs side
  // by side (two build trees on one machine) each count their own.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  const std::string user = std::to_string(2000000000u + static_cast<unsigned>(getpid()));
  const std::string command = "bash -c \"ulimit -u 3; exec setpriv --reuid=" + user +
                              " --regid=" + user + " --clear-groups '" + GA_IK_LAB_PATH +
                              "' runs --count 12 --jobs 4\"";
  const Outcome outcome = run_process("env", command, "</dev/null");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.err.find("2 of 4 workers started"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.out.find("12 of 12 solved"), std::string::npos) << outcome.out;
}

TEST(GaIkLab, WorkersSendNoUndefinedByte) {
#ifdef GA_IK_SANITIZED
  GTEST_SKIP() << "valgrind does not run a sanitized program";
#endif
  if (std::system("command -v valgrind >/dev/null") != 0) {
    if (std::getenv("CI")) FAIL() << "valgrind is not installed";
    GTEST_SKIP() << "valgrind is not installed (Debian: valgrind)";
  }
  const Outcome outcome = run_process(
      "valgrind",
      std::string("--error-exitcode=99 --quiet '") + GA_IK_LAB_PATH + "' runs --count 16 --jobs 4",
      "</dev/null");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
}

TEST(GaIkLab, LongSweepValuesAreNeverCut) {
  // Two targets whose first eleven characters agree.
  const Outcome outcome = run_lab("sweep --count 3 --vary 'target=2.000000001,3;2.000000002,3'");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("\n2.000000001,3 "), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("\n2.000000002,3 "), std::string::npos) << outcome.out;
  for (const std::string& line : lines_of(outcome.out)) EXPECT_LE(line.size(), 80u) << line;
}

TEST(GaIkLab, ReportOfSlicesIsTheTableOfOneCommand) {
  // Two slices of each command, the later one first; a header repeated.
  const std::string commands[] = {
      "runs --count 30 --seed 5", "compare --count 8 --seed 3",
      "sweep --count 10 --vary 'mutation=2/100,5/100' --baseline 5/100"};
  for (const std::string& command : commands) {
    const std::string whole = temp_path("whole.csv"), a = temp_path("a.csv"),
                      b = temp_path("b.csv");
    const Outcome one = run_lab(command + " --csv '" + whole + "'");
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(run_lab(command + " --shard 1/2 --csv '" + a + "'").status, 0);
    ASSERT_EQ(run_lab(command + " --shard 2/2 --csv '" + b + "'").status, 0);
    const std::string baseline =
        command.find("--baseline") != std::string::npos ? " --baseline 5/100" : "";
    const Outcome report = run_lab("report" + baseline + " '" + b + "' '" + a + "'");
    ASSERT_EQ(report.status, 0) << command << ": " << report.err;
    EXPECT_EQ(without_times(report.out), without_times(one.out)) << command;
  }
}

TEST(GaIkLab, ReportRefusesRowsNoCommandMade) {
  const std::string good = temp_path("good.csv");
  ASSERT_EQ(run_lab("runs --count 4 --csv '" + good + "'").status, 0);
  struct Case {
    const char* name;
    std::string make;  // a shell command writing bad.csv from good.csv
    const char* error;
  };
  const std::string bad = temp_path("bad.csv");
  const std::string in = "'" + good + "'", out = "'" + bad + "'";
  const Case cases[] = {
      {"unknown_columns", "sed '1s/seed/grain/' " + in + " >" + out, "line 1: unknown columns"},
      {"broken_row", "sed '3s/,plus,/,sideways,/;3s/,minus,/,sideways,/' " + in + " >" + out,
       "line 3: a broken row"},
      {"short_row", "sed '4s/,[^,]*$//' " + in + " >" + out, "line 4: a broken row"},
      {"seed_twice", "cat " + in + " " + in + " >" + out, "seed 1 twice"},
      {"settings_differ", "sed '3s/,on,/,off,/' " + in + " >" + out, "settings that differ"},
      {"seeds_missing", "sed '3d' " + in + " >" + out, "lacks seed 2"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(std::system(c.make.c_str()), 0) << c.name;
    const Outcome outcome = run_lab("report '" + bad + "'");
    EXPECT_EQ(outcome.status, 2) << c.name;
    EXPECT_NE(outcome.err.find(c.error), std::string::npos) << c.name << ": " << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << c.name;
  }
}

TEST(GaIkLab, TablesOfAHundredThousandRunsFitEightyColumns) {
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
