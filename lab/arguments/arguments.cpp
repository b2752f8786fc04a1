#include "lab/arguments/arguments.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <limits>
#include <span>
#include <string_view>
#include <utility>

#include "lab/ladders/ladders.h"
#include "lab/machine/machine.h"
#include "lab/replay/record.h"
#include "lab/text/text.h"

#ifndef GA_IK_VERSION
#define GA_IK_VERSION "unknown"
#endif

namespace ga_ik::lab {

namespace {

// The commands an option belongs to, as bits.
enum : unsigned { kRuns = 1, kTrace = 2, kCompare = 4, kSweep = 8, kReport = 16, kRunning = 15 };
// The outputs: of every command that runs, and of report.
constexpr unsigned kOutputs = kRunning | kReport;

// An option of the command line that is not a setting, and what --help
// says of it.
struct OptionRule {
  std::string_view name;
  const char* value;  // the value's name in --help; nullptr for a flag
  unsigned commands;
  // Its text in --help; for a manual read on other machines, without what
  // only this machine says (its memory, its cores).
  std::string (*help)(bool on_this_machine);
};

std::string count_help(bool on_this_machine) {
  const std::string which = " (sweep: all values together; compare: both searches)";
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
// A command's panels, for --panel.
std::span<const std::string_view> panels_of(Command command) {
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

// An option as the command line names it: a rule of its own or a setting's.
struct Named {
  std::string_view name;
  const char* value;
  unsigned commands;
  const SettingRule* setting;  // nullptr for an option of kOptions
};

// The edits (insertions, deletions, replacements) from one word to another.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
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
  if (letters == std::string_view::npos || name.size() - letters <= 1)
    return near;  // "--x" is near too much
  const std::string_view bare = name.substr(letters);
  for (const std::string& known : names) {
    if (edit_distance(name, known) > 2 && known.find(bare) == std::string::npos) continue;
    near += (near.empty() ? "" : " or ") + known;
  }
  return near;
}

// " (did you mean NAME?)" for a mistyped name, or "".
std::string did_you_mean(std::string_view name, const std::vector<std::string>& names) {
  const std::string near = nearest_names(name, names);
  return near.empty() ? "" : " (did you mean " + near + "?)";
}

// The options a mistyped one was likely meant to be.
std::string nearest_options(std::string_view name) {
  if (name.size() <= 3) return "";  // "--x" is near too much
  std::vector<std::string> names;
  for (const OptionRule& rule : kOptions) names.emplace_back(rule.name);
  for (const SettingRule& rule : setting_rules()) names.push_back(setting_option(rule));
  return nearest_names(name, names);
}

// The commands by their names, for a mistyped one.
const std::vector<std::string>& command_names() {
  static const std::vector<std::string> names = {"runs",  "trace",  "compare",
                                                 "sweep", "report", "help"};
  return names;
}

// Every setting is an option of every command.
Result<Named> find_option(std::string_view name) {
  for (const OptionRule& rule : kOptions)
    if (rule.name == name) return Named{rule.name, rule.value, rule.commands, nullptr};
  for (const SettingRule& rule : setting_rules())
    if (setting_option(rule) == name) return Named{name, rule.value, kRunning, &rule};
  const std::string near = nearest_options(name);
  return Failure{"unknown option " + quoted(name) +
                 (near.empty() ? "" : " (did you mean " + near + "?)") + "; see --help"};
}

unsigned command_bit(Command command) {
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

// One option of the command line and its value.
struct Given {
  Named option;
  std::string_view value;
};

// Reads the option at argv[i] and its value, which may be the next
// argument (i then moves past it).
Result<Given> read_option(int argc, const char* const* argv, int& i, std::string_view command,
                          unsigned bit, const std::vector<std::string>& given) {
  const std::string_view word = std::string_view(argv[i]) == "-h" ? "--help" : argv[i];
  if (word.substr(0, 2) != "--")
    return Failure{"unexpected argument " + quoted(word) + "; options start with --"};
  const std::size_t equals = word.find('=');
  const std::string_view name = word.substr(0, equals);
  Result<Named> found = find_option(name);
  if (!found) return Failure{found.error()};
  const Named& option = found.value();
  const std::string shown(name);
  if ((option.commands & bit) == 0)
    return Failure{"option " + shown + " is not taken by " + std::string(command) + "; see help " +
                   std::string(command)};
  for (const std::string& earlier : given)
    if (earlier == name) return Failure{"option " + shown + " given twice"};
  if (!option.value) {
    if (equals != std::string_view::npos) return Failure{"option " + shown + " takes no value"};
    return Given{option, {}};
  }
  if (equals != std::string_view::npos) return Given{option, word.substr(equals + 1)};
  if (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--")
    return Given{option, argv[++i]};
  return Failure{"option " + shown + " needs a value (" + option.value + ")"};
}

// What the options set beside LabOptions itself.
struct Reading {
  LabOptions options;
  std::string vary;
  bool help = false, version = false;
  std::vector<std::string> given;  // the options named so far
};

Status set_number(const Given& given, LabOptions& options) {
  std::uint64_t whole_number = 0;
  const std::string name(given.option.name);
  if (!read_whole(given.value, whole_number))
    return Failure{"option " + name + " needs a whole number, not " + quoted(given.value)};
  if (name == "--count") {
    // Past what an unsigned long holds (where it has 32 bits) is past the
    // limit, which the whole command line's check reports.
    options.study.count = static_cast<unsigned long>(
        std::min<std::uint64_t>(whole_number, std::numeric_limits<unsigned long>::max()));
  } else if (name == "--seed") {
    if (whole_number > UINT_MAX) return Failure{"--seed must be at most " + whole(UINT_MAX)};
    options.study.first_seed = static_cast<unsigned long>(whole_number);
  } else {
    if (whole_number < 1 || whole_number > kMaxJobs)
      return Failure{"--jobs must be from 1 to " + whole(kMaxJobs)};
    options.jobs = static_cast<unsigned>(whole_number);
  }
  return done();
}

Status set_shard(std::string_view text, LabOptions& options) {
  const std::size_t slash = text.find('/');
  std::uint64_t k = 0, n = 0;
  if (slash == std::string_view::npos || !read_whole(text.substr(0, slash), k) ||
      !read_whole(text.substr(slash + 1), n) || n < 1 || k < 1 || k > n)
    return Failure{"--shard needs K/N with 1 <= K <= N, not " + quoted(text)};
  options.shard = k;
  options.shards = n;
  return done();
}

// Whether the rule gave the settings a budget, which lets runs end where
// no pair of genes would stop them: a budget's row, at a value not "none".
bool is_budget(const SettingRule& rule, const LabSettings& settings) {
  return rule.budget && rule.csv(settings) != "none";
}

// The items of a comma-separated list, at most kMaxRungs of them.
Result<std::vector<std::string_view>> list_items(std::string_view text, const char* option) {
  std::vector<std::string_view> items;
  for (bool more = true; more;) {
    const std::size_t comma = text.find(',');
    items.push_back(text.substr(0, comma));
    more = comma != std::string_view::npos;
    if (more) text = text.substr(comma + 1);
    if (items.size() > kMaxRungs)
      return Failure{std::string(option) + " takes at most " + whole(kMaxRungs) + " values"};
  }
  return items;
}

Status read_targets(std::string_view text, std::vector<double>& targets) {
  Result<std::vector<std::string_view>> items = list_items(text, "--targets");
  if (!items) return Failure{items.error()};
  targets.clear();
  for (const std::string_view item : items.value()) {
    double target = 0;
    if (!read_real(item, target) || !(target > 0) || target > kMaxCoordinate * 4)
      return Failure{"--targets needs fitness values above 0 and at most " +
                     general(kMaxCoordinate * 4) + ", not " + quoted(item)};
    if (std::find(targets.begin(), targets.end(), target) != targets.end())
      return Failure{"--targets names " + quoted(item) + " twice"};
    targets.push_back(target);
  }
  std::sort(targets.begin(), targets.end(), std::greater<>());
  return done();
}

Status read_budgets(std::string_view text, std::vector<std::uint64_t>& budgets) {
  Result<std::vector<std::string_view>> items = list_items(text, "--budgets");
  if (!items) return Failure{items.error()};
  budgets.clear();
  for (const std::string_view item : items.value()) {
    std::uint64_t budget = 0;
    if (!read_whole(item, budget) || budget < 1 || budget > kMaxEvaluations)
      return Failure{"--budgets needs whole numbers of evaluations from 1 to " +
                     whole(kMaxEvaluations) + ", not " + quoted(item)};
    if (std::find(budgets.begin(), budgets.end(), budget) != budgets.end())
      return Failure{"--budgets names " + quoted(item) + " twice"};
    budgets.push_back(budget);
  }
  std::sort(budgets.begin(), budgets.end());
  return done();
}

Status apply_option(const Given& given, Reading& reading) {
  LabOptions& options = reading.options;
  const std::string_view name = given.option.name;
  if (given.option.setting) {
    const SettingRule& rule = *given.option.setting;
    // A flag turns its setting off: --no-elitism.
    if (Status set = apply_setting(rule, rule.value ? given.value : "off", options.study.settings);
        !set)
      return set;
    if (is_budget(rule, options.study.settings)) options.study.bounded = true;
    return done();
  }
  if (name == "--help") {
    reading.help = true;
  } else if (name == "--version") {
    reading.version = true;
  } else if (name == "--vary") {
    reading.vary = given.value;
  } else if (name == "--baseline") {
    options.baseline = std::string(given.value);
  } else if (name == "--partial") {
    options.partial = true;
  } else if (name == "--shard") {
    return set_shard(given.value, options);
  } else if (name == "--panel") {
    // An empty name would read as no panel at all, the whole picture.
    if (given.value.empty()) return Failure{"--panel needs a panel's name, not ''"};
    options.panel = std::string(given.value);
  } else if (name == "--figure") {
    const std::string_view value = given.value;
    if (value != "page" && value != "column" && value != "slide")
      return Failure{"--figure needs page, column or slide, not " + quoted(value)};
    options.figure = value == "page"     ? FigureSize::page
                     : value == "column" ? FigureSize::column
                                         : FigureSize::slide;
  } else if (name == "--targets") {
    return read_targets(given.value, options.study.targets);
  } else if (name == "--budgets") {
    return read_budgets(given.value, options.study.budgets);
  } else if (name == "--ioh") {
    if (given.value.empty()) return Failure{"option --ioh needs a folder's name"};
    options.ioh = given.value;
  } else if (name == "--csv" || name == "--svg" || name == "--html" || name == "--improvements") {
    if (given.value.empty()) return Failure{"option " + std::string(name) + " needs a file name"};
    (name == "--csv"            ? options.csv
     : name == "--svg"          ? options.svg
     : name == "--improvements" ? options.improvements
                                : options.html) = given.value;
  } else {
    return set_number(given, options);
  }
  return done();
}

}  // namespace

int max_replay_generations(const LabSettings& settings) {
  const std::size_t bytes = kMaxReplayGenerations * kReplayRecordSize;
  return static_cast<int>(bytes / record_layout(settings.population, settings.slots).size);
}

namespace {

// Reads a sweep's --vary text into options.study.values.
Status read_sweep(std::string_view text, const std::vector<std::string>& given,
                  LabOptions& options) {
  const std::size_t equals = text.find('=');
  const SettingRule* rule =
      equals == std::string_view::npos ? nullptr : find_setting(text.substr(0, equals));
  if (!rule) {
    std::vector<std::string> settings;
    std::string names;
    for (const SettingRule& setting : setting_rules()) {
      settings.emplace_back(setting.name);
      names += (names.empty() ? "" : ", ") + settings.back();
    }
    return Failure{"--vary needs NAME=V1,V2,... with NAME one of " + names + ", not " +
                   quoted(text) + did_you_mean(text.substr(0, equals), settings)};
  }
  const std::string name(rule->name);
  const std::string option = setting_option(*rule);
  for (const std::string& other : given)
    if (other == option) return Failure{"--vary " + name + " and " + option + " both set " + name};
  options.study.vary = name;
  std::string_view rest = text.substr(equals + 1);
  for (bool more = true; more;) {
    const std::size_t end = rest.find(rule->separator);
    const std::string_view value = rest.substr(0, end);
    if (value.size() > kLongestValueText)
      return Failure{"--vary " + name + ": a value of at most " + whole(kLongestValueText) +
                     " characters, not " + whole(value.size())};
    SweepValue sweep{std::string(value), options.study.settings};
    if (Status set = apply_setting(*rule, value, sweep.settings); !set)
      return Failure{"--vary " + name + ": " + set.error()};
    for (const SweepValue& earlier : options.study.values)
      if (earlier.settings == sweep.settings)
        return Failure{"--vary " + name + " names " + quoted(value) + " twice"};
    options.study.values.push_back(sweep);
    more = end != std::string_view::npos;
    if (more) rest = rest.substr(end + 1);
  }
  for (const SweepValue& value : options.study.values)
    if (is_budget(*rule, value.settings)) options.study.bounded = true;
  return done();
}

// The sweep value --baseline names, as the settings it makes.
Status find_baseline(Reading& reading) {
  LabOptions& options = reading.options;
  if (!options.baseline) return done();
  LabSettings named = options.study.settings;
  if (Status set = apply_setting(*find_setting(options.study.vary), *options.baseline, named); !set)
    return Failure{"--baseline: " + set.error()};
  for (std::size_t v = 0; v < options.study.values.size(); ++v) {
    if (options.study.values[v].settings == named) {
      options.study.baseline = v;
      return done();
    }
  }
  return Failure{"--baseline " + quoted(*options.baseline) + " is not one of the values of --vary"};
}

Status check_count(LabOptions& options) {
  if (options.command == Command::trace) {
    options.study.count = 1;
  } else {
    const unsigned long values = options.command == Command::sweep     ? options.study.values.size()
                                 : options.command == Command::compare ? 2
                                                                       : 1;
    // The memory holds the runs of this process: of its part alone, with
    // --shard K/N (the largest part has count / N seeds, rounded up).
    const std::uint64_t limit = max_runs(), values_held = limit / values;
    const std::uint64_t shards = std::max<std::uint64_t>(1, options.shards);
    const std::uint64_t held = options.study.count / shards + (options.study.count % shards != 0);
    const std::string part = shards > 1 ? " over " + whole(shards) + " parts (--shard)" : "";
    const std::uint64_t most = std::min<std::uint64_t>(limit * shards, UINT32_MAX);
    if (options.study.count == 0 || held > values_held)
      return Failure{values > 1
                         ? "--count times the " + whole(values) +
                               (options.command == Command::compare ? " searches" : " values") +
                               part + " must be from 1 to " + whole(most)
                         : "--count" + part + " must be from 1 to " + whole(most)};
  }
  // In 64 bits, which hold the sum where an unsigned long has 32.
  const std::uint64_t last_seed = std::uint64_t{options.study.first_seed} + options.study.count - 1;
  if (last_seed > UINT_MAX)
    return Failure{"seeds " + whole(options.study.first_seed) + " to " + whole(last_seed) +
                   " run past " + whole(UINT_MAX) + ", the last seed"};
  if (options.shards > 1) {
    // Part K of N: the seeds from (K - 1) count / N to K count / N.
    const auto from =
        static_cast<unsigned long>((options.shard - 1) * options.study.count / options.shards);
    const auto to =
        static_cast<unsigned long>(options.shard * options.study.count / options.shards);
    if (from == to)
      return Failure{"--shard " + whole(options.shard) + "/" + whole(options.shards) +
                     " holds no seed of " + whole(options.study.count)};
    options.study.whole = {options.study.first_seed, options.study.count, options.shards};
    options.study.first_seed += from;
    options.study.count = to - from;
  }
  return done();
}

// --panel names a panel of the command's picture, which --svg writes. A
// report's rows say their command only once read.
Status check_panel(const LabOptions& options) {
  if (options.figure != FigureSize::page && options.svg.empty())
    return Failure{"--figure needs --svg, the picture it sizes"};
  if (options.panel.empty()) return done();
  if (options.svg.empty()) return Failure{"--panel needs --svg, the picture it is a panel of"};
  if (options.command == Command::report) {
    for (const Command command : {Command::runs, Command::compare, Command::sweep})
      for (const std::string_view name : panels_of(command))
        if (name == options.panel) return done();
  } else {
    for (const std::string_view name : panels_of(options.command))
      if (name == options.panel) return done();
  }
  return Failure{"--panel needs one of " +
                 (options.command == Command::report
                      ? names(kRunsPanels) + " (runs), " + names(kComparePanels) + " (compare), " +
                            names(kSweepPanels) + " (sweep)"
                      : names(panels_of(options.command))) +
                 ", not " + quoted(options.panel)};
}

Status finish(Reading& reading) {
  LabOptions& options = reading.options;
  if (options.command == Command::report) {
    if (options.files.empty())
      return Failure{"report needs the CSV files to read, or - for standard input"};
    return check_panel(options);
  }
  if (options.command == Command::compare) options.study.kind = StudyKind::compare;
  if (options.command == Command::sweep) {
    options.study.kind = StudyKind::sweep;
    if (reading.vary.empty()) return Failure{"sweep needs --vary NAME=V1,V2,..."};
    if (Status read = read_sweep(reading.vary, reading.given, options); !read) return read;
    if (Status found = find_baseline(reading); !found) return found;
  }
  if (Status counted = check_count(options); !counted) return counted;
  if (Status panel = check_panel(options); !panel) return panel;
  const int replayed = max_replay_generations(options.study.settings);
  if (!options.html.empty() && options.study.settings.max_generations > replayed)
    return Failure{"--html replays at most " + whole(static_cast<unsigned>(replayed)) +
                   " generations: give --max-generations " +
                   whole(static_cast<unsigned>(replayed)) + " or fewer"};
  return done();
}

std::string settings_usage() {
  std::string out = "settings (the defaults are ga_ik's):\n";
  const LabSettings defaults;
  for (const SettingRule& rule : setting_rules()) {
    std::string head = "  " + setting_option(rule);
    if (rule.value) head += std::string(" ") + rule.value;
    head.resize(23, ' ');
    std::string text(rule.meaning);
    // A default stays on one line with its value.
    if (rule.value) {
      text += ", " + rule.need + ", default\x1f" + rule.csv(defaults);
    }
    std::string lines = wrapped(head, text);
    for (char& c : lines)
      if (c == '\x1f') c = ' ';
    out += lines;
  }
  return out;
}

std::string options_usage(unsigned bit) {
  std::string out = "options:\n";
  for (const OptionRule& rule : kOptions) {
    if ((rule.commands & bit) == 0) continue;
    std::string head = "  " + std::string(rule.name);
    if (rule.value) head += std::string(" ") + rule.value;
    head += "  ";
    head.resize(std::max<std::size_t>(head.size(), 21), ' ');
    out += wrapped(head, rule.help(true));
  }
  return out;
}

// One line for each command, and what it does at more length.
struct CommandHelp {
  Command command;
  const char* name;
  const char* line;
  const char* text;
};
constexpr CommandHelp kCommands[] = {
    {Command::runs, "runs", "N runs: generations, evaluations, rand draws and time",
     "N runs of the genetic algorithm on the seeds S to S+N-1: the run lengths\n"
     "(generations, evaluations, distinct evaluations, rand draws, time), the\n"
     "solved share, the median and mean with their intervals, the expected\n"
     "running time and the best cut-off for restarts.\n"},
    {Command::trace, "trace", "one run, generation by generation",
     "One run of the genetic algorithm from seed S, generation by generation: the\n"
     "generations that improved the best, and every one in the CSV and the page.\n"},
    {Command::compare, "compare",
     "evaluations to a solution, the GA beside random search, with the\n"
     "           exhaustive grid and the closed form",
     "The genetic algorithm beside random search on the same seeds, random\n"
     "search's fit to the law it would follow were its pairs uniform draws, the\n"
     "exhaustive grid of gene pairs and the closed-form poses of the arm.\n"},
    {Command::sweep, "sweep", "N runs for each value of one setting, on the same seeds",
     "N runs for each value of one setting on the same seeds, each value set\n"
     "against a baseline seed by seed, every run cut at the least budget: the\n"
     "difference of restricted means (the mean of min(T, budget)) with its paired\n"
     "t interval, the median and geometric mean of the ratios b / a, the\n"
     "Wilcoxon signed-rank test of the log ratios, a sign test of which run\n"
     "solved first, the chance of being shorter and McNemar's test of solving.\n"
     "docs/statistics.md says what each means.\n"},
    {Command::report, "report", "the table, CSV and picture of per-run CSV files, from slices",
     "The table, CSV and picture of the per-run CSV files that runs, compare or\n"
     "sweep wrote (- for standard input), from one file or many slices in any\n"
     "order; rows that no command could have made are refused. A FILE may also\n"
     "be one that --improvements wrote: with every run's improvements, report\n"
     "adds the fixed-target and fixed-budget views and their panels. --csv\n"
     "writes the joined per-run rows.\n"},
};

}  // namespace

std::string lab_usage(std::optional<Command> topic) {
  for (const CommandHelp& help : kCommands) {
    if (help.command != topic) continue;
    const unsigned bit = command_bit(help.command);
    const bool report = help.command == Command::report;  // files, and no settings
    return "usage: ga_ik_lab " + std::string(help.name) + " [OPTIONS]" +
           (report ? " FILE..." : "") + "\n\n" + help.text + "\n" + options_usage(bit) +
           (report ? "" : "\n" + settings_usage()) +
           "\nA value follows its option or an '=' (--count=5); a value that starts\n"
           "with \"--\" takes the '=' form; \"--\" ends the options. Exit status: 0, 1\n"
           "when a file or standard output cannot be written, 2 for a bad command line.\n";
  }
  std::string lines;
  for (const CommandHelp& help : kCommands) {
    std::string name = "  " + std::string(help.name);
    name.resize(11, ' ');
    lines += name + help.line + "\n";
  }
  return "usage: ga_ik_lab COMMAND [OPTIONS]\n"
         "       ga_ik_lab help COMMAND   (or COMMAND --help): one command's options\n"
         "\n"
         "The genetic algorithm of ga_ik from given seeds, beside random search, the\n"
         "exhaustive grid of gene pairs and the closed-form solution of the arm.\n"
         "N runs take the seeds S, S+1, ..., S+N-1. A chromosome is two ten-bit\n"
         "genes, as in ga_ik; the population is ga_ik's ten unless --population\n"
         "gives another size.\n"
         "\n"
         "commands:\n" +
         lines + "\n" + options_usage(kRunning) + "\n" + settings_usage() +
         "\n"
         "A value follows its option or an '=' (--count=5); a value that starts\n"
         "with \"--\" takes the '=' form; \"--\" ends the options. Exit status: 0, 1\n"
         "when a file or standard output cannot be written, 2 for a bad command line.\n";
}

std::string lab_version() { return "ga_ik_lab " GA_IK_VERSION "\n"; }

namespace {

// Text as troff reads it: a backslash written as one, a minus sign for a
// hyphen, and no line that starts with a control character.
std::string troff(std::string_view text) {
  std::string out;
  bool line_start = true;
  for (const char c : text) {
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
    line_start = c == '\n';
  }
  return out;
}

std::string manual_option(std::string_view name, const char* value, const std::string& text) {
  return ".TP\n.B " + troff(name) + (value ? " \\fI" + troff(value) + "\\fR" : "") + "\n" +
         troff(text) + "\n";
}

}  // namespace

std::string lab_manual() {
  std::string page = ".TH GA_IK_LAB 1 \"\" \"ga_ik_lab " GA_IK_VERSION "\" \"User Commands\"\n";
  page += ".SH NAME\nga_ik_lab \\- study the genetic algorithm of ga_ik\n";
  page += ".SH SYNOPSIS\n";
  for (const CommandHelp& help : kCommands)
    page += ".B ga_ik_lab " + std::string(help.name) + "\n[\\fIOPTIONS\\fR]" +
            (help.command == Command::report ? " \\fIFILE\\fR..." : "") + "\n.br\n";
  page +=
      ".SH DESCRIPTION\n"
      "The genetic algorithm of ga_ik from given seeds, beside random search, the exhaustive "
      "grid of gene pairs and the closed-form solution of the arm. N runs take the seeds S, "
      "S+1, ..., S+N-1. A chromosome has two ten-bit genes, as in ga_ik; the population is "
      "ga_ik's ten unless --population gives another even size.\n";
  page += ".SH COMMANDS\n";
  for (const CommandHelp& help : kCommands) {
    std::string options;
    for (const OptionRule& rule : kOptions)
      if ((rule.commands & command_bit(help.command)) != 0)
        options.append(options.empty() ? "" : ", ").append(rule.name);
    std::string text = help.text;
    std::replace(text.begin(), text.end(), '\n', ' ');
    page += ".TP\n.B " + std::string(help.name) + "\n" + troff(text) +
            "Options: " + troff(options) +
            (help.command == Command::report ? "." : "; and the settings.") + "\n";
  }
  page += ".SH OPTIONS\n";
  for (const OptionRule& rule : kOptions)
    page += manual_option(rule.name, rule.value, rule.help(false));
  page += ".SH SETTINGS\nThe defaults are ga_ik's.\n";
  const LabSettings defaults;
  for (const SettingRule& rule : setting_rules())
    page += manual_option(
        setting_option(rule), rule.value,
        std::string(rule.meaning) +
            (rule.value ? ", " + rule.need + ", default " + rule.csv(defaults) : std::string()) +
            ".");
  page +=
      ".SH OPTION VALUES\n"
      "A value follows its option or an '=' (\\-\\-count=5); a value that starts with "
      "\"\\-\\-\" takes the '=' form; \"\\-\\-\" ends the options.\n"
      ".SH EXIT STATUS\n0; 1 when a file or standard output cannot be written; 2 for a bad "
      "command line.\n"
      ".SH EXAMPLES\n"
      "A thousand runs, their table and picture:\n.RS\n.nf\n"
      "ga_ik_lab runs \\-\\-count 1000 \\-\\-svg runs.svg\n.fi\n.RE\n"
      "One run generation by generation, to replay in a browser:\n.RS\n.nf\n"
      "ga_ik_lab trace \\-\\-seed 7 \\-\\-html trace.html\n.fi\n.RE\n"
      "Three mutation rates on the same seeds:\n.RS\n.nf\n"
      "ga_ik_lab sweep \\-\\-vary mutation=1/100,2/100,5/100 \\-\\-count 200 "
      "\\-\\-csv sweep.csv\n.fi\n.RE\n"
      "The same study in two slices, anywhere, then joined, and written for IOHanalyzer:\n"
      ".RS\n.nf\n"
      "ga_ik_lab runs \\-\\-count 10000 \\-\\-shard 1/2 \\-\\-csv slice_1.csv "
      "\\-\\-improvements improvements_1.csv\n"
      "ga_ik_lab runs \\-\\-count 10000 \\-\\-shard 2/2 \\-\\-csv slice_2.csv "
      "\\-\\-improvements improvements_2.csv\n"
      "ga_ik_lab report slice_*.csv improvements_*.csv \\-\\-ioh study_ioh\n.fi\n.RE\n"
      ".SH SEE ALSO\n.BR ga_ik (1);\n"
      "in the source tree, README.md (a tour of every command), docs/statistics.md (what "
      "each number estimates and how it was checked) and docs/files.md (every file, column "
      "by column).\n";
  return page;
}

std::string lab_completion() {
  std::string commands, cases, panels;
  for (const CommandHelp& help : kCommands) {
    commands.append(commands.empty() ? "" : " ").append(help.name);
    std::string words;
    for (const OptionRule& rule : kOptions)
      if ((rule.commands & command_bit(help.command)) != 0)
        words.append(words.empty() ? "" : " ").append(rule.name);
    if (help.command != Command::report)
      for (const SettingRule& rule : setting_rules()) words += " " + setting_option(rule);
    cases += "    " + std::string(help.name) + ") words=\"" + words + "\" ;;\n";
  }
  // After --panel, the panels of the command's picture; report's are those
  // of the rows' command, any of them.
  const auto panel_words = [](std::initializer_list<std::span<const std::string_view>> lists) {
    std::vector<std::string_view> names;
    for (const auto& list : lists)
      for (const std::string_view name : list)
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    std::string words;
    for (const std::string_view name : names) words.append(words.empty() ? "" : " ").append(name);
    return words;
  };
  panels =
      "      case ${COMP_WORDS[1]} in\n"
      "        runs) words=\"" +
      panel_words({kRunsPanels}) +
      "\" ;;\n"
      "        trace) words=\"" +
      panel_words({kTracePanels}) +
      "\" ;;\n"
      "        compare) words=\"" +
      panel_words({kComparePanels}) +
      "\" ;;\n"
      "        sweep) words=\"" +
      panel_words({kSweepPanels}) +
      "\" ;;\n"
      "        *) words=\"" +
      panel_words({kRunsPanels, kComparePanels, kSweepPanels}) +
      "\" ;;\n"
      "      esac\n";
  std::string vary;
  for (const SettingRule& rule : setting_rules())
    vary.append(vary.empty() ? "" : " ").append(rule.name).append("=");
  // Any other option's value is the user's to type: nothing is offered.
  std::string valued;
  for (const OptionRule& rule : kOptions) {
    const std::string_view name = rule.name;
    if (rule.value && name != "--csv" && name != "--svg" && name != "--html" &&
        name != "--improvements" && name != "--ioh" && name != "--figure" && name != "--panel" &&
        name != "--vary")
      valued.append(valued.empty() ? "" : "|").append(name);
  }
  for (const SettingRule& rule : setting_rules())
    if (rule.value) valued += "|" + setting_option(rule);
  return "# bash completion for ga_ik_lab: its commands, each command's options, and the\n"
         "# values of those that take a few.\n"
         "_ga_ik_lab() {\n"
         "  local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD-1]} words\n"
         "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
         "    COMPREPLY=($(compgen -W \"" +
         commands +
         " help\" -- \"$current\"))\n"
         "    return\n"
         "  fi\n"
         "  case $previous in\n"
         "    --csv|--svg|--html|--improvements) COMPREPLY=($(compgen -f -- \"$current\")); "
         "return ;;\n"
         "    --ioh) COMPREPLY=($(compgen -d -- \"$current\")); return ;;\n"
         "    --figure) COMPREPLY=($(compgen -W \"page column slide\" -- \"$current\")); "
         "return ;;\n"
         "    --panel)\n" +
         panels +
         "      COMPREPLY=($(compgen -W \"$words\" -- \"$current\")); return ;;\n"
         "    --vary)\n"
         "      compopt -o nospace 2>/dev/null\n"
         "      COMPREPLY=($(compgen -W \"" +
         vary +
         "\" -- \"$current\")); return ;;\n"
         "    " +
         valued +
         ") COMPREPLY=(); return ;;\n"
         "  esac\n"
         "  case ${COMP_WORDS[1]} in\n" +
         cases + "    help) words=\"" + commands +
         "\" ;;\n"
         "    *) return ;;\n"
         "  esac\n"
         "  if [ \"${COMP_WORDS[1]}\" = report ] && [[ $current != -* ]]; then\n"
         "    COMPREPLY=($(compgen -f -- \"$current\"))\n"
         "  else\n"
         "    COMPREPLY=($(compgen -W \"$words\" -- \"$current\"))\n"
         "  fi\n"
         "}\n"
         "complete -o filenames -F _ga_ik_lab ga_ik_lab\n";
}

namespace {

// help, help COMMAND and --version, which take no options.
Status read_help(int argc, const char* const* argv, LabOptions& options) {
  if (options.command == Command::help && std::string_view(argv[1]) == "help" && argc == 3) {
    Result<Command> topic = parse_command(argv[2]);
    if (!topic || topic.value() == Command::version)
      return Failure{"help knows runs, trace, compare, sweep and report, not " + quoted(argv[2]) +
                     did_you_mean(argv[2], command_names())};
    options.topic = topic.value();
    return done();
  }
  if (argc > 2)
    return Failure{"unexpected argument " + quoted(argv[2]) + " after " + std::string(argv[1])};
  return done();
}

// The words after the command: options, and report's files.
Status read_words(int argc, const char* const* argv, Reading& reading) {
  LabOptions& options = reading.options;
  for (int i = 2; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") {
      // The options end: only report takes other arguments, its files.
      if (options.command != Command::report && i + 1 < argc)
        return Failure{"unexpected argument " + quoted(argv[i + 1])};
      for (++i; i < argc; ++i) options.files.emplace_back(argv[i]);
      break;
    }
    if (options.command == Command::report && (word == "-" || word.substr(0, 1) != "-")) {
      options.files.emplace_back(word);
      continue;
    }
    Result<Given> given =
        read_option(argc, argv, i, argv[1], command_bit(options.command), reading.given);
    if (!given) return Failure{given.error()};
    reading.given.emplace_back(given.value().option.name);
    if (Status applied = apply_option(given.value(), reading); !applied) return applied;
  }
  return done();
}

}  // namespace

Result<LabOptions> parse_lab_arguments(int argc, const char* const* argv) {
  if (argc < 2)
    return Failure{"missing command (runs, trace, compare, sweep or report); see --help"};
  Result<Command> command = parse_command(argv[1]);
  if (!command) return Failure{command.error()};
  Reading reading;
  LabOptions& options = reading.options;
  options.jobs = online_cores();
  options.command = command.value();
  if (options.command == Command::help || options.command == Command::version) {
    if (Status help = read_help(argc, argv, options); !help) return Failure{help.error()};
    return options;
  }
  if (Status read = read_words(argc, argv, reading); !read) return Failure{read.error()};
  if (reading.help) {
    options.topic = options.command;
    options.command = Command::help;
    return options;
  }
  if (reading.version) {
    options.command = Command::version;
    return options;
  }
  if (Status finished = finish(reading); !finished) return Failure{finished.error()};
  return options;
}

}  // namespace ga_ik::lab
