// The command line of ga_ik_lab, read whole before anything runs or is
// written.
//
//   ga_ik_lab runs    [--count N] [--seed S] [--jobs J] [SETTINGS] [--csv F] [--svg F]
//   ga_ik_lab trace   [--seed S] [SETTINGS] [--csv F] [--svg F] [--html F]
//   ga_ik_lab compare [--count N] [--seed S] [--jobs J] [SETTINGS] [--csv F] [--svg F]
//   ga_ik_lab sweep   --vary NAME=V1,V2,... [--count N] [--seed S] [--jobs J] [SETTINGS]
//                     [--csv F] [--svg F]
//   ga_ik_lab report  [--baseline V] [--partial] [--csv F] [--svg F] FILE...
//   ga_ik_lab help [COMMAND] | COMMAND --help | -h | --version
//
// An option's value is the next argument or follows an '=' (--count=5); an
// argument that starts with "--" is never taken as a value, so a file named
// that way is given as --csv=--name. No option may be given twice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lab/plan/plan.h"
#include "lab/result/result.h"
#include "lab/settings/settings.h"

namespace ga_ik::lab {

enum class Command { help, version, runs, trace, compare, sweep, report };

struct LabOptions {
  Command command = Command::runs;
  std::optional<Command> topic;  // help: the command it is about; none for all of them
  // runs, compare and sweep: the study; trace runs its first seed with its
  // settings.
  StudyPlan study;
  unsigned jobs = 1;           // worker processes; the parser's default is the online cores
  std::string csv, svg, html;  // empty: not written; "-": standard output
  std::string improvements;    // as csv: each run's improvements
  std::string ioh;             // empty: not written; the folder of IOHprofiler's files
  // --shard K/N: the K-th of N contiguous parts of the seeds (1 <= K <= N).
  std::uint64_t shard = 1, shards = 1;
  std::vector<std::string> files;        // report: the CSV files read, "-" for standard input
  std::optional<std::string> baseline;   // sweep, report: --baseline as given
  bool partial = false;                  // report: --partial, slices with parts missing joined
  std::string panel;                     // --panel: the one panel --svg draws; empty: all
  FigureSize figure = FigureSize::page;  // --figure: where the picture goes
};

// A replay page holds 65 bytes a generation; past about 8 million
// generations a browser cannot read it whole.
inline constexpr int kMaxReplayGenerations = 2000000;
// As many generations as fit in the bytes of that many of ga_ik's
// population and wheel: fewer for a larger population.
int max_replay_generations(const LabSettings& settings);

// Reads and checks the whole command line. Whether the settings' runs can
// end is the study's to say (check_runs_can_end), and whether the outputs
// can be written the files' (OutputFiles::open).
Result<LabOptions> parse_lab_arguments(int argc, const char* const* argv);

// The text of --help: of one command, or of all of them.
std::string lab_usage(std::optional<Command> topic = std::nullopt);

// The text of --version.
std::string lab_version();

// The manual page (troff) and the bash completion script, from the same
// tables as --help, so that neither can say other than it.
std::string lab_manual();
std::string lab_completion();

}  // namespace ga_ik::lab
