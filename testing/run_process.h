// Test support: runs a program through the shell, as a user would, and
// collects its exit status, standard output and standard error.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

struct Outcome {
  int status;  // exit status, or -1 when the program did not exit normally
  std::string out, err;
};

inline std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A file name in the temporary directory that no test running beside this
// one uses: CTest may run the tests in parallel.
inline std::string temp_path(const std::string& name) {
  return testing::TempDir() + "ga_ik_" + std::to_string(getpid()) + "_" + name;
}

// Runs "program arguments redirections"; standard output and error go to
// files unless the redirections send them elsewhere (then out stays empty).
inline Outcome run_process(const std::string& program, const std::string& arguments,
                           const std::string& redirections, bool capture_out = true) {
  const std::string out = temp_path("out.txt"), err = temp_path("err.txt");
  std::remove(out.c_str());
  std::remove(err.c_str());
  std::string command = "'" + program + "' " + arguments + " " + redirections;
  if (capture_out) command += " >'" + out + "'";
  command += " 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, capture_out ? slurp(out) : "",
                  slurp(err)};
  std::remove(out.c_str());
  std::remove(err.c_str());
  return outcome;
}
