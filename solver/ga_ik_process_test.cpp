// Runs the installed program the way a user does and reads what it writes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

struct Outcome {
  int status;  // exit status, or -1 when the program did not exit normally
  std::string out, err;
};

std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs ga_ik through the shell with the given redirections of its streams
// (standard output and error go to files unless redirected elsewhere).
Outcome run_ga_ik(const std::string& arguments, const std::string& input,
                  const std::string& output = "") {
  const std::string dir = testing::TempDir();
  const std::string out = dir + "ga_ik_out.txt", err = dir + "ga_ik_err.txt";
  const std::string command = std::string("'") + GA_IK_PATH + "' " + arguments + " " + input +
                              " >" + (output.empty() ? "'" + out + "'" : output) + " 2>'" + err +
                              "'";
  std::remove(out.c_str());
  const int raw = std::system(command.c_str());
  const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return {status, output.empty() ? slurp(out) : "", slurp(err)};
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
  const std::string typed = testing::TempDir() + "ga_ik_typed.txt";
  std::ofstream(typed) << "typed ahead\nand more\n";
  const Outcome outcome = run_ga_ik("", "<'" + typed + "'");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  expect_progress_then_report(outcome.out);
}

TEST(GaIk, FailedOutputIsReportedNotSuccess) {
  const Outcome outcome = run_ga_ik("", "</dev/null", "/dev/full");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "ga_ik: nao foi possivel escrever a saida\n");
}

}  // namespace
