// ga_ik_lab: the command line of the lab.
//
//   ga_ik_lab runs    [--count N] [--seed S] [--svg FILE]
//   ga_ik_lab trace   [--seed S] [--csv FILE] [--svg FILE]
//   ga_ik_lab compare [--count N] [--seed S] [--svg FILE]
//   ga_ik_lab --help
#pragma once

#include <string>

enum class Command { help, runs, trace, compare };

struct LabOptions {
  Command command = Command::help;
  unsigned long count = 100;
  unsigned long seed = 1;
  std::string svg;  // empty: no picture
  std::string csv;  // empty: no CSV (trace only)
};

// The largest counts worth waiting for: a run takes milliseconds, a random
// search some tens of milliseconds.
inline constexpr unsigned long MAX_RUNS = 100000;
inline constexpr unsigned long MAX_COMPARE = 10000;

struct ParsedArguments {
  bool ok;
  LabOptions options;
  std::string error;  // one line, when not ok
};

// Reads the whole command line before anything runs or is written.
ParsedArguments parse_lab_arguments(int argc, const char* const* argv);

// Runs a parsed command; returns the exit status (0, or 1 when a file could
// not be written).
int run_lab(const LabOptions& options);

// The text of --help.
const char* lab_usage();
