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

// A directory of this process's own in the temporary directory, so that no
// test running beside it (CTest runs them in parallel) meets its files; it
// is removed, with all it holds, when the process exits.
inline const std::string& scratch_directory() {
  struct Scratch {
    std::string path;
    Scratch() : path(testing::TempDir() + "ga_ik_" + std::to_string(getpid())) {
      std::system(("rm -rf '" + path + "' && mkdir -p '" + path + "'").c_str());
    }
    ~Scratch() {
      // Forked children leave with _exit and never get here.
      std::system(("rm -rf '" + path + "'").c_str());
    }
  };
  static const Scratch scratch;
  return scratch.path;
}

// A file name in the scratch directory.
inline std::string temp_path(const std::string& name) { return scratch_directory() + "/" + name; }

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
