// The command line of ga_ik_lab, read whole before anything runs or is
// written.
//
//   ga_ik_lab runs    [--count N] [--seed S] [--jobs J] [SETTINGS] [--csv F] [--svg F]
//   ga_ik_lab trace   [--seed S] [SETTINGS] [--csv F] [--svg F] [--html F]
//   ga_ik_lab compare [--count N] [--seed S] [--jobs J] [SETTINGS] [--csv F] [--svg F]
//   ga_ik_lab sweep   --vary NAME=V1,V2,... [--count N] [--seed S] [--jobs J] [SETTINGS]
//                     [--csv F] [--svg F]
//   ga_ik_lab report  [--baseline V] [--csv F] [--svg F] FILE...
//   ga_ik_lab help [COMMAND] | COMMAND --help | -h | --version
//
// An option's value is the next argument or follows an '=' (--count=5); an
// argument that starts with "--" is never taken as a value, so a file named
// that way is given as --csv=--name. No option may be given twice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lab/base/result.h"
#include "lab/settings/settings.h"

namespace ga_ik::lab {

enum class Command { help, version, runs, trace, compare, sweep, report };

// One value of a sweep: its text as given and the settings it makes.
struct SweepValue {
  std::string text;
  LabSettings settings;
};

struct LabOptions {
  Command command = Command::help;
  Command topic = Command::help;  // help: the command it is about; help itself for all
  unsigned long count = 100;
  unsigned long seed = 1;
  unsigned jobs = 1;  // worker processes; the parser's default is the online cores
  LabSettings settings;
  bool bounded = false;  // --max-generations was given, as an option or a sweep's values
  std::string vary;      // the setting a sweep varies
  std::vector<SweepValue> values;
  std::size_t baseline = 0;    // the value the others are compared with, seed by seed
  std::string csv, svg, html;  // empty: not written; "-": standard output
  // --shard K/N: the K-th of N contiguous parts of the seeds (1 <= K <= N).
  std::uint64_t shard = 1, shards = 1;
  std::vector<std::string> files;  // report: the CSV files read, "-" for standard input
  bool has_baseline = false;
  std::string baseline_text;  // sweep, report: --baseline as given
};

// The most runs one command holds (count times the values, twice for
// compare): a run takes 56 bytes and the statistics copy a few more, so a
// quarter of this machine's memory at 4 times that; at least 100,000.
unsigned long max_runs();
// A replay page holds 65 bytes a generation; past about 8 million
// generations a browser cannot read it whole.
inline constexpr int kMaxReplayGenerations = 2000000;

// Reads and checks the whole command line. Whether the settings' runs can
// end is the experiments' to say (runs_can_end).
Result<LabOptions> parse_lab_arguments(int argc, const char* const* argv);

// The text of --help: of one command, or of all for Command::help.
std::string lab_usage(Command topic = Command::help);

// The text of --version.
std::string lab_version();

}  // namespace ga_ik::lab
