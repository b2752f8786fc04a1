// The options that are not settings: which commands take each, their help,
// and the names of options and commands, with the nearest to a misspelt one.

#include <algorithm>
#include <climits>
#include <span>
#include <string_view>
#include <utility>

#include "lab/arguments/arguments.h"
#include "lab/arguments/internal/option_table.h"
#include "lab/ladders/ladders.h"
#include "lab/machine/machine.h"
#include "lab/replay/record.h"
#include "lab/text/text.h"

namespace ga_ik::lab {

using namespace internal;

namespace {

// The default is read from a default-built StudyPlan, so the text follows a change there. The
// manual asks with false and gets words in place of max_runs(), whose result depends on the memory
// of the machine that runs the program.
std::string count_help(bool on_this_machine) {
  const std::string which = " (sweep: all values together; compare: both searches)";
  // The 224 is typed here and again in max_runs(), which divides a quarter of the physical memory
  // by it, so the two change together: 16 GiB gives 4294967296 / 224, rounded down to 19173961
  // runs. The parentheses hold the choice together, since + binds tighter than ?:.
  return "runs (per search, per sweep value), default " + whole(StudyPlan{}.count) + "; at most " +
         (on_this_machine
              ? whole(max_runs()) + " in all" + which + ", which this machine's memory holds"
              : "as many in all" + which + " as the machine's memory holds") +
         " at 224 bytes a run";
}

std::string shard_help([[maybe_unused]] bool on_this_machine) {
  return "run the K-th of N contiguous parts of the seeds, 1 <= K <= N, as an array job "
         "does ($SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT); report joins the parts";
}

std::string seed_help([[maybe_unused]] bool on_this_machine) {
  return "the first seed, 0 to " + whole(UINT_MAX) + ", default " + whole(StudyPlan{}.first_seed);
}

// online_cores() stops at kMaxJobs, so the number in brackets stays within the range named before
// it.
std::string jobs_help(bool on_this_machine) {
  return "worker processes, 1 to " + whole(kMaxJobs) + ", default the online cores" +
         (on_this_machine ? " (" + whole(online_cores()) + ")" : std::string());
}

std::string vary_help([[maybe_unused]] bool on_this_machine) {
  return "sweep: the setting varied and its values, as in mutation=1/100,2/100 "
         "tail=1,5 elitism=on,off 'target=2,3;6,1' (pairs separated by ';', quoted)";
}

std::string baseline_help([[maybe_unused]] bool on_this_machine) {
  return "sweep, report: the value the others are compared with, seed by seed; default "
         "the first";
}

std::string partial_help([[maybe_unused]] bool on_this_machine) {
  return "report: join the slices of a study that lacks some of its parts, saying which in "
         "the table; without it report refuses them, naming the parts";
}

std::string csv_help([[maybe_unused]] bool on_this_machine) {
  return "runs, compare, sweep: one row per run; report: the joined rows; trace: one row "
         "per generation; \"-\" writes it to standard output";
}

std::string svg_help([[maybe_unused]] bool on_this_machine) {
  return "a picture of the results; \"-\": standard output";
}

std::string html_help([[maybe_unused]] bool on_this_machine) {
  return "trace: a page that replays the run generation by generation, for any browser, "
         "offline; \"-\" as above; at most " +
         whole(kMaxReplayGenerations) + " generations";
}

std::string panel_help([[maybe_unused]] bool on_this_machine) {
  return "with --svg: that panel of the picture alone, to place in a page of one's own (runs: " +
         names(kRunsPanels) + "; trace: " + names(kTracePanels) +
         "; compare: " + names(kComparePanels) + "; sweep: " + names(kSweepPanels) +
         "; report: those of the rows' command); the whole picture letters its panels (a), "
         "(b), ... in this order, those it draws, for a caption to name";
}

std::string figure_help([[maybe_unused]] bool on_this_machine) {
  return "with --svg: where the picture goes: page (default; 6.5 inches wide, panels one under "
         "another), column (a two-column paper's 3.3 inches) or slide (16:9, two panels to a "
         "row); its text 8 points or more at that size";
}

std::string targets_help([[maybe_unused]] bool on_this_machine) {
  return "fitness values, as in 1,0.5,0.1: the fixed-target view's targets, each no lower "
         "than the stop and reached by some pair of genes, at most " +
         whole(kMaxRungs) +
         "; default 1, 2 and 5 a decade from the first population's median best down to the "
         "stop";
}

std::string budgets_help([[maybe_unused]] bool on_this_machine) {
  return "evaluations, as in 100,1000: the fixed-budget view's budgets, 1 to " +
         whole(kMaxEvaluations) + ", at most " + whole(kMaxRungs) +
         "; default 1, 2 and 5 a decade from 10 up to the budget";
}

std::string improvements_help([[maybe_unused]] bool on_this_machine) {
  return "one row each time a run's best so far fell (seed, evaluations, best), for report "
         "to read beside the per-run CSV; \"-\" as above";
}

std::string ioh_help([[maybe_unused]] bool on_this_machine) {
  return "a new or empty folder of the study in IOHprofiler's data format, for IOHanalyzer: a "
         "JSON file and a .dat file of each search or sweep value, every run's improvements in "
         "it; report writes it from the rows and the improvements' files";
}

std::string help_help([[maybe_unused]] bool on_this_machine) { return "this text"; }

std::string version_help([[maybe_unused]] bool on_this_machine) { return "the lab's version"; }

// find_option(), --help and the manual take a new row as it is; the completion also treats some
// names by themselves. The "as above" in the help of --improvements and --html points back to
// --csv and --svg, so those must stay earlier. The masks are tested with &: --baseline has 8 | 16
// = 24, so sweep (8) and report (16) take it and runs (1) does not.
constexpr OptionRule kOptions[] = {
    {"--count", "N", kRuns | kCompare | kSweep, count_help},
    {"--seed", "S", kRunning, seed_help},
    {"--jobs", "J", kRuns | kCompare | kSweep, jobs_help},
    {"--shard", "K/N", kRuns | kCompare | kSweep, shard_help},
    {"--vary", "NAME=V1,V2,...", kSweep, vary_help},
    {"--baseline", "V", kSweep | kReport, baseline_help},
    {"--partial", nullptr, kReport, partial_help},
    {"--targets", "LIST", kRuns | kCompare | kSweep | kReport, targets_help},
    {"--budgets", "LIST", kRuns | kCompare | kSweep | kReport, budgets_help},
    {"--csv", "FILE", kOutputs, csv_help},
    {"--improvements", "FILE", kRuns | kCompare | kSweep, improvements_help},
    {"--ioh", "DIR", kRuns | kCompare | kSweep | kReport, ioh_help},
    {"--svg", "FILE", kOutputs, svg_help},
    {"--html", "FILE", kTrace, html_help},
    {"--panel", "NAME", kOutputs, panel_help},
    {"--figure", "SIZE", kOutputs, figure_help},
    {"--help", nullptr, kOutputs, help_help},
    {"--version", nullptr, kOutputs, version_help},
};

// The edits (insertions, deletions, replacements) from one word to another.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  // After i rounds row[j] is the distance from the first i letters of a to the first j of b, so
  // one row does for the whole table. It starts as j insertions into an empty word, which is also
  // the answer when a is empty.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Keeps the value the last round had at j - 1, which row[j - 1] no longer holds once it is
    // overwritten.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // In order: drop a[i - 1], insert b[j - 1], or keep or replace the letter. Two swapped
      // letters cost 2, as from "rnus" to "runs", which nearest_names() still accepts.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The names a mistyped one was likely meant to be: within two edits, or
// holding it whole (--elitism in --no-elitism); "" when none is.
std::string nearest_names(std::string_view name, const std::vector<std::string>& names) {
  std::string near;
  const std::size_t letters = name.find_first_not_of('-');
  // npos has to be caught here: a name of dashes alone would go on to substr(), which throws for a
  // start past the end. The count leaves out the dashes, so "x" and "--x" stop alike.
  if (letters == std::string_view::npos || name.size() - letters <= 1)
    return near;  // "--x" is near too much
  const std::string_view bare = name.substr(letters);
  for (const std::string& known : names) {
    // A name is passed over when both tests fail. The distance is measured with the dashes and the
    // search made without them: "--elitism" is 3 insertions from "--no-elitism", one too many, but
    // "elitism" is found inside it.
    if (edit_distance(name, known) > 2 && known.find(bare) == std::string::npos) continue;
    near += (near.empty() ? "" : " or ") + known;
  }
  return near;
}

// The options a mistyped one was likely meant to be.
std::string nearest_options(std::string_view name) {
  // This length includes the dashes, so the test is stricter than the one in nearest_names():
  // "-ab" has two letters and would pass there, but stops here.
  if (name.size() <= 3) return "";  // "--x" is near too much
  std::vector<std::string> names;
  for (const OptionRule& rule : kOptions) names.emplace_back(rule.name);
  for (const SettingRule& rule : setting_rules()) names.push_back(setting_option(rule));
  return nearest_names(name, names);
}

}  // namespace

namespace internal {

std::span<const OptionRule> option_rules() { return kOptions; }

std::span<const std::string_view> panels_of(Command command) {
  // Commands other than trace, compare and sweep, report among them, end in the panels of runs;
  // the panels that fit a report's rows come from passing the rows' own command.
  if (command == Command::trace) return kTracePanels;
  return study_panels(command == Command::compare ? StudyKind::compare
                      : command == Command::sweep ? StudyKind::sweep
                                                  : StudyKind::runs);
}

std::string names(std::span<const std::string_view> panels) {
  std::string text;
  for (const std::string_view name : panels) text.append(text.empty() ? "" : ", ").append(name);
  return text;
}

std::string did_you_mean(std::string_view name, const std::vector<std::string>& names) {
  const std::string near = nearest_names(name, names);
  return near.empty() ? "" : " (did you mean " + near + "?)";
}

const std::vector<std::string>& command_names() {
  // Built at the first call and kept to the end of the program, so the reference stays good. "-h",
  // "--help" and "--version", which parse_command() also takes, are not here and so are not
  // offered as hints.
  static const std::vector<std::string> names = {"runs",  "trace",  "compare",
                                                 "sweep", "report", "help"};
  return names;
}

Result<Named> find_option(std::string_view name) {
  for (const OptionRule& rule : kOptions)
    if (rule.name == name) return Named{rule.name, rule.value, rule.commands, nullptr};
  // The Named views the caller's text, not the string compared with it, and points at the rule
  // itself, so both must outlive it; hence the loop by reference. kRunning is 15 and lacks
  // report's bit: 15 & 16 is 0, so a setting does not count among report's options.
  for (const SettingRule& rule : setting_rules())
    if (setting_option(rule) == name) return Named{name, rule.value, kRunning, &rule};
  const std::string near = nearest_options(name);
  return Failure{"unknown option " + quoted(name) +
                 (near.empty() ? "" : " (did you mean " + near + "?)") + "; see --help"};
}

unsigned command_bit(Command command) {
  // There is no default label, so a compiler that checks enum switches can point out a new command
  // without a case. help and version end in 0, which shares no bit with any rule.
  switch (command) {
    case Command::runs:
      return kRuns;
    case Command::trace:
      return kTrace;
    case Command::compare:
      return kCompare;
    case Command::sweep:
      return kSweep;
    case Command::report:
      return kReport;
    case Command::help:
    case Command::version:
      break;
  }
  return 0;
}

Result<Command> parse_command(std::string_view word) {
  const std::pair<std::string_view, Command> commands[] = {
      {"runs", Command::runs},   {"trace", Command::trace},   {"compare", Command::compare},
      {"sweep", Command::sweep}, {"report", Command::report}, {"help", Command::help},
      {"--help", Command::help}, {"-h", Command::help},       {"--version", Command::version}};
  for (const auto& [name, command] : commands)
    if (word == name) return command;
  return Failure{"unknown command " + quoted(word) + did_you_mean(word, command_names()) +
                 "; see --help"};
}

}  // namespace internal

}  // namespace ga_ik::lab
