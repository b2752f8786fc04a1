/*
 * Turns argv into a LabOptions or the first Failure met. parse_lab_arguments finds the command,
 * gives the help and version forms to read_help, and sends the other commands to read_words, which
 * pairs read_option (words to an option and its value) with apply_option (value into the options)
 * and records each name in parsed.given. Questions that depend on several options wait in Parsed
 * until every word is read: read_sweep copies the settings as they stand, so it has to come after
 * the words that set them, and finish runs last, only if neither --help nor --version was given.
 */
#include "lab/arguments/arguments.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <string_view>

#include "lab/arguments/internal/option_table.h"
#include "lab/ladders/ladders.h"
#include "lab/machine/machine.h"
#include "lab/replay/record.h"
#include "lab/text/text.h"

namespace ga_ik::lab {

using namespace internal;

namespace {

// One option of the command line and its value.
struct Given {
  // The value is a view into argv's own text, so whatever must outlast argv has to copy it. For an
  // option without a value it stays empty.
  Named option;
  std::string_view value;
};

// Reads the option at argv[i] and its value, which may be the next
// argument (i then moves past it).
Result<Given> read_option(int argc, const char* const* argv, int& i, std::string_view command,
                          unsigned bit, const std::vector<std::string>& given) {
  // Both spellings of help become one here, so that the lookup, the messages and the check for
  // repeats see a single name.
  const std::string_view word = std::string_view(argv[i]) == "-h" ? "--help" : argv[i];
  if (word.substr(0, 2) != "--")
    return Failure{"unexpected argument " + quoted(word) + "; options start with --"};
  // Only the first '=' splits the word: --vary=tail=1,2 gives the name --vary and the value
  // tail=1,2. Without one, equals is npos and substr takes the whole word as the name.
  const std::size_t equals = word.find('=');
  const std::string_view name = word.substr(0, equals);
  Result<Named> found = find_option(name);
  if (!found) return Failure{found.error()};
  const Named& option = found.value();
  const std::string shown(name);
  // option.commands is a set of bits, one for each command that takes the option, and bit is that
  // of the command being read.
  if ((option.commands & bit) == 0)
    return Failure{"option " + shown + " is not taken by " + std::string(command) + "; see help " +
                   std::string(command)};
  // Checked before the value is looked at, so a repeated option is reported as such even if its
  // second value is missing or bad.
  for (const std::string& earlier : given)
    if (earlier == name) return Failure{"option " + shown + " given twice"};
  // A null option.value marks a flag. Even an empty value is refused there: --partial= has an '='
  // and fails.
  if (!option.value) {
    if (equals != std::string_view::npos) return Failure{"option " + shown + " takes no value"};
    return Given{option, {}};
  }
  // A value after '=' may be empty or start with "--"; whether it makes sense is left to
  // apply_option.
  if (equals != std::string_view::npos) return Given{option, word.substr(equals + 1)};
  // Moving i here also moves the loop in read_words, which then goes on after the value. A single
  // dash passes the test, so -2.5,1 and - are taken as values.
  if (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--")
    return Given{option, argv[++i]};
  return Failure{"option " + shown + " needs a value (" + option.value + ")"};
}

// The end of apply_option's chain: what is neither --count nor --seed is read as --jobs. A new
// option needs its own branch in apply_option, or its value would set the number of workers.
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
    // Tested on the 64-bit number before the cast, so that a seed too large is refused and not cut
    // to its low bits.
    if (whole_number > UINT_MAX) return Failure{"--seed must be at most " + whole(UINT_MAX)};
    options.study.first_seed = static_cast<unsigned long>(whole_number);
  } else {
    if (whole_number < 1 || whole_number > kMaxJobs)
      return Failure{"--jobs must be from 1 to " + whole(kMaxJobs)};
    options.jobs = static_cast<unsigned>(whole_number);
  }
  return done();
}

// Splits at the slash, so 2/3 gives k = 2 and n = 3, and stores both only after all checks pass.
// Whether the part holds any seed depends on --count, which may still follow, so it is not asked
// here.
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
  // The setting is read back as its CSV text, so --max-evaluations none leaves the runs without a
  // budget. The test of rule.budget comes first and spares other rows the conversion.
  return rule.budget && rule.csv(settings) != "none";
}

// The items of a comma-separated list, at most kMaxRungs of them.
Result<std::vector<std::string_view>> list_items(std::string_view text, const char* option) {
  // The items are views into text. Empty ones are kept: "1,,2" gives three items and an empty text
  // gives one, for the caller's number check to judge.
  std::vector<std::string_view> items;
  for (bool more = true; more;) {
    const std::size_t comma = text.find(',');
    items.push_back(text.substr(0, comma));
    more = comma != std::string_view::npos;
    if (more) text = text.substr(comma + 1);
    // Tested after each item, so an overlong list stops at the first item past the limit instead
    // of being collected whole.
    if (items.size() > kMaxRungs)
      return Failure{std::string(option) + " takes at most " + whole(kMaxRungs) + " values"};
  }
  return items;
}

// Replaces the ladder by the list given, sorted from the largest target down: 0.5,2,1 becomes 2,
// 1, 0.5. On a failure the vector may be left half filled, which does no harm because the parse
// then returns no options.
Status read_targets(std::string_view text, std::vector<double>& targets) {
  Result<std::vector<std::string_view>> items = list_items(text, "--targets");
  if (!items) return Failure{items.error()};
  targets.clear();
  for (const std::string_view item : items.value()) {
    double target = 0;
    // Written as !(target > 0) so that a NaN, for which every comparison is false, is refused too.
    if (!read_real(item, target) || !(target > 0) || target > kMaxCoordinate * 4)
      return Failure{"--targets needs fitness values above 0 and at most " +
                     general(kMaxCoordinate * 4) + ", not " + quoted(item)};
    // Compared as numbers and not as text, so 1 and 1.0 count as the same target.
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
  // Budgets climb, the opposite order to the targets: 100,10 becomes 10, 100.
  std::sort(budgets.begin(), budgets.end());
  return done();
}

// An option with a setting rule is applied through that rule; the others are told apart by name.
// Text that needs the rest of the command line, such as --vary, is only stored.
Status apply_option(const Given& given, Parsed& parsed) {
  LabOptions& options = parsed.options;
  const std::string_view name = given.option.name;
  if (given.option.setting) {
    const SettingRule& rule = *given.option.setting;
    // A flag turns its setting off: --no-elitism.
    if (Status set = apply_setting(rule, rule.value ? given.value : "off", options.study.settings);
        !set)
      return set;
    // Set to true here and never back to false: one budget is enough to end the runs, whatever
    // options follow.
    if (is_budget(rule, options.study.settings)) options.study.bounded = true;
    return done();
  }
  if (name == "--help") {
    // Only noted: the words after it are still read, so a bad option later on the line fails even
    // with --help.
    parsed.help = true;
  } else if (name == "--version") {
    parsed.version = true;
  } else if (name == "--vary") {
    parsed.vary = given.value;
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
    // The check above leaves three names, so the last alternative can only be slide.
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
    // An empty name means "not written" in LabOptions, so accepting one would drop the output
    // without a word.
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

// help, help COMMAND and --version, which take no options.
Status read_help(int argc, const char* const* argv, LabOptions& options) {
  // Only the word help takes a topic. With --help or -h as the command, a further argument falls
  // through to the error below.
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
Status read_words(int argc, const char* const* argv, Parsed& parsed) {
  LabOptions& options = parsed.options;
  for (int i = 2; i < argc; ++i) {
    const std::string_view word = argv[i];
    // A closing "--" with nothing after it is accepted for any command; for report all words after
    // it are files, even those that start with dashes.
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
        read_option(argc, argv, i, argv[1], command_bit(options.command), parsed.given);
    if (!given) return Failure{given.error()};
    // The table's name is recorded, without any '=' part, which is what the check for repeats and
    // read_sweep compare with.
    parsed.given.emplace_back(given.value().option.name);
    if (Status applied = apply_option(given.value(), parsed); !applied) return applied;
  }
  return done();
}

}  // namespace

namespace internal {

// Makes one full set of settings for each value, in the order given. The base is
// options.study.settings, so the other options must have been applied by now.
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
  // Each value overwrites the setting in its copy, so an option for the same setting would have no
  // effect.
  for (const std::string& other : given)
    if (other == option) return Failure{"--vary " + name + " and " + option + " both set " + name};
  options.study.vary = name;
  std::string_view rest = text.substr(equals + 1);
  for (bool more = true; more;) {
    // The separator belongs to the setting, because a value may hold commas itself: target=2,3;6,1
    // splits at ';' into 2,3 and 6,1.
    const std::size_t end = rest.find(rule->separator);
    const std::string_view value = rest.substr(0, end);
    if (value.size() > kLongestValueText)
      return Failure{"--vary " + name + ": a value of at most " + whole(kLongestValueText) +
                     " characters, not " + whole(value.size())};
    SweepValue sweep{std::string(value), options.study.settings};
    if (Status set = apply_setting(*rule, value, sweep.settings); !set)
      return Failure{"--vary " + name + ": " + set.error()};
    // Whole settings are compared, so tail=1,01 is caught as a repeat though the texts differ.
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

}  // namespace internal

// The byte budget is fixed and the record grows with the population and slots, so the division,
// rounded down, gives the last count that still fits.
int max_replay_generations(const LabSettings& settings) {
  const std::size_t bytes = kMaxReplayGenerations * kReplayRecordSize;
  return static_cast<int>(bytes / record_layout(settings.population, settings.slots).size);
}

Result<LabOptions> parse_lab_arguments(int argc, const char* const* argv) {
  if (argc < 2)
    return Failure{"missing command (runs, trace, compare, sweep or report); see --help"};
  Result<Command> command = parse_command(argv[1]);
  if (!command) return Failure{command.error()};
  Parsed parsed;
  LabOptions& options = parsed.options;
  // Set before the words are read, so that --jobs can replace it.
  options.jobs = online_cores();
  options.command = command.value();
  if (options.command == Command::help || options.command == Command::version) {
    if (Status help = read_help(argc, argv, options); !help) return Failure{help.error()};
    return options;
  }
  if (Status read = read_words(argc, argv, parsed); !read) return Failure{read.error()};
  // Help and version are settled before finish, so sweep --help works without the --vary that a
  // real sweep needs. The topic has to be saved before the command is overwritten.
  if (parsed.help) {
    options.topic = options.command;
    options.command = Command::help;
    return options;
  }
  if (parsed.version) {
    options.command = Command::version;
    return options;
  }
  if (Status finished = finish(parsed); !finished) return Failure{finished.error()};
  return options;
}

}  // namespace ga_ik::lab
