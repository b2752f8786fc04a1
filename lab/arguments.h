// The command line of ga_ik_lab, read whole before anything runs or is
// written.
//
//   ga_ik_lab runs    [--count N] [--seed S] [--jobs J] [SETTINGS] [--csv F] [--svg F]
//   ga_ik_lab trace   [--seed S] [SETTINGS] [--csv F] [--svg F] [--html F]
//   ga_ik_lab compare [--count N] [--seed S] [--jobs J] [SETTINGS] [--csv F] [--svg F]
//   ga_ik_lab sweep   --vary NAME=V1,V2,... [--count N] [--seed S] [--jobs J] [SETTINGS]
//                     [--csv F] [--svg F]
//   ga_ik_lab help [COMMAND] | COMMAND --help | -h | --version
//
// An option's value is the next argument or follows an '=' (--count=5); an
// argument that starts with "--" is never taken as a value, so a file named
// that way is given as --csv=--name. No option may be given twice.
#pragma once

#include <string>
#include <vector>

#include "lab/result.h"
#include "lab/settings.h"

namespace ga_ik::lab {

enum class Command { help, version, runs, trace, compare, sweep };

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
};

// The largest amounts of work worth waiting for: a run takes milliseconds,
// a random search some tens of milliseconds.
inline constexpr unsigned long kMaxRuns = 100000;
inline constexpr unsigned long kMaxCompare = 10000;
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
