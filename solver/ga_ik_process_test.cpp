// Runs the installed program the way a user does and reads what it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "testing/run_process.h"

namespace {

Outcome run_ga_ik(const std::string& arguments, const std::string& input) {
  return run_process(GA_IK_PATH, arguments, input);
}

const std::regex kReport(
    "\nO cromossomo mais apto da populacao \\(([0-9])\\) possui os seguintes genes: \n"
    "[0-6]\\.[0-9]{3} \n"
    "[0-6]\\.[0-9]{3} \n"
    "\n"
    "Sua aptidao eh: \n"
    "0\\.0([0-4][0-9]|50) \n"
    "Sua probabilidade de selecao eh: \n"
    "[0-9]{1,2}\\.[0-9]{3} por cento \n");

// Checks the whole output: progress lines counting 1, 2, 3, ... with no line
// feed between them, then the report.
void expect_progress_then_report(const std::string& output) {
  std::size_t at = 0;
  for (int count = 1;; ++count) {
    const std::string line = "No. de iteracoes: " + std::to_string(count) + "    \r";
    if (output.compare(at, line.size(), line) != 0) break;
    at += line.size();
  }
  EXPECT_TRUE(std::regex_match(output.substr(at), kReport)) << output.substr(at);
}

TEST(GaIk, ExitsZeroWithReportOnEmptyInput) {
  const Outcome outcome = run_ga_ik("", "</dev/null");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  expect_progress_then_report(outcome.out);
}

TEST(GaIk, ClosedInputAndArgumentsChangeNothing) {
  for (const char* arguments : {"", "--help", "-x 5 extra words"}) {
    const Outcome outcome = run_ga_ik(arguments, "<&-");
    EXPECT_EQ(outcome.status, 0) << arguments << ": " << outcome.err;
    expect_progress_then_report(outcome.out);
  }
}

TEST(GaIk, ReadsOneCharacterAndLeavesTheRest) {
  // What ga_ik leaves of its input is read by cat after it, from the same
  // open file: everything but the one character typed first.
  const std::string typed = temp_path("typed.txt"), left = temp_path("left.txt");
  std::ofstream(typed) << "typed ahead\nand more\n";
  const std::string command =
      "{ '" GA_IK_PATH "' >/dev/null; cat; } <'" + typed + "' >'" + left + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(slurp(left), "yped ahead\nand more\n");
  std::remove(typed.c_str());
  std::remove(left.c_str());
}

TEST(GaIk, FailedOutputIsReportedNotSuccess) {
  const Outcome outcome = run_process(GA_IK_PATH, "", "</dev/null >/dev/full", false);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "ga_ik: nao foi possivel escrever a saida\n");
}

}  // namespace
