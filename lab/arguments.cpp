/*
 * Turns the lab's command line into LabOptions, or into a message about the first problem found.
 * The command word comes first and decides which options are allowed; each option is then checked
 * and stored as it is read. A setting goes through apply_setting whether it comes from its own
 * option or from a value of --vary. Sweep values are read only after the other options, because
 * each starts as a copy of the finished settings. Last come the checks that span several options:
 * run counts, seeds, output files, and whether the runs can end.
 */
#include "lab/arguments.h"

#include <unistd.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "lab/output.h"
#include "lab/text.h"

#ifndef GA_IK_VERSION
// Has to be a string literal, since lab_version joins it to its neighbours when compiled.
#define GA_IK_VERSION "unknown"
#endif

namespace {

// The commands an option belongs to, as bits.
enum : unsigned { RUNS = 1, TRACE = 2, COMPARE = 4, SWEEP = 8, ALL = 15 };

// One row of the option table. A null value tells the parser to refuse an argument, and commands
// is tested against command_bit of the chosen command.
struct OptionRule {
  std::string_view name;
  const char* value;  // the value's name in --help; nullptr for a flag
  unsigned commands;
};

// A row alone does not make an option work: names without a branch of their own in
// parse_lab_arguments go to apply_setting, whose last branch takes whatever name is left as
// max-generations. --version has no row because it is accepted only in the command's place.
constexpr OptionRule kOptions[] = {
    {"--count", "N", RUNS | COMPARE | SWEEP},
    {"--seed", "S", ALL},
    {"--jobs", "J", RUNS | COMPARE | SWEEP},
    {"--vary", "NAME=V1,V2,...", SWEEP},
    {"--csv", "FILE", ALL},
    {"--svg", "FILE", ALL},
    {"--html", "FILE", TRACE},
    {"--target", "X,Y", ALL},
    {"--links", "L1,L2", ALL},
    {"--mutation", "K/D", ALL},
    {"--tail", "N", ALL},
    {"--no-elitism", nullptr, ALL},
    {"--stop", "D", ALL},
    {"--max-generations", "G", ALL},
    {"--help", nullptr, ALL},
};

// The settings a sweep may vary, each also an option of its own.
constexpr std::string_view kSettings[] = {"target",  "links",           "mutation", "tail",
                                          "elitism", "max-generations", "stop"};

// The whole text must be digits: "5x" stops from_chars early and a number too large for unsigned
// long sets its error, so both fail. A failed call may still have written value, as "5x" writes 5,
// so use it only after true.
bool parse_whole(std::string_view text, unsigned long& value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

// A finite decimal number, as people write them ("2", "-0.5", "1e-3").
bool parse_real(std::string_view text, double& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan" as doubles, hence the test for a finite value.
  return error == std::errc{} && end == text.data() + text.size() && std::isfinite(value);
}

// Splits at the first comma. "1,2,3" fails, because the second number would be "2,3" and
// parse_real wants all of its text used. On failure a may already be set, so callers pass locals.
bool parse_pair(std::string_view text, double& a, double& b) {
  const std::size_t comma = text.find(',');
  return comma != std::string_view::npos && parse_real(text.substr(0, comma), a) &&
         parse_real(text.substr(comma + 1), b);
}

// Sets the setting of the given name (a name of kSettings) from its text; on
// failure says why, naming the option.
bool apply_setting(std::string_view name, std::string_view text, LabSettings& settings,
                   std::string& error) {
  const std::string option = "--" + std::string(name);
  auto fail = [&](const char* need) {
    error = option + " needs " + need + ", not " + quoted(text);
    return false;
  };
  // Each branch checks its text in full before it writes here, so a refused text leaves the
  // settings as they were.
  Breeding& breeding = settings.breeding;
  if (name == "target") {
    double x = 0, y = 0;
    if (!parse_pair(text, x, y)) return fail("two finite numbers X,Y");
    breeding.arm.target_x = x;
    breeding.arm.target_y = y;
  } else if (name == "links") {
    double a = 0, b = 0;
    if (!parse_pair(text, a, b) || a <= 0 || b <= 0) return fail("two lengths L1,L2 above 0");
    breeding.arm.link1 = a;
    breeding.arm.link2 = b;
  } else if (name == "mutation") {
    const std::size_t slash = text.find('/');
    unsigned long k = 0, d = 0;
    // The limits also make the casts below lossless: D is at most 65536 and K at most D. K = D is
    // allowed and flips every bit, K = 0 none.
    if (slash == std::string_view::npos || !parse_whole(text.substr(0, slash), k) ||
        !parse_whole(text.substr(slash + 1), d) || d < 1 || d > 65536 || k > d)
      return fail("K/D with 0 <= K <= D and 1 <= D <= 65536");
    settings.mutation_k = static_cast<unsigned>(k);
    settings.mutation_d = static_cast<unsigned>(d);
    // Derived from K and D, so it has to be made anew whenever they change.
    breeding.flip = chance(settings.mutation_k, settings.mutation_d);
  } else if (name == "tail") {
    unsigned long n = 0;
    if (!parse_whole(text, n) || n > GENE_BITS) return fail("a whole number from 0 to 10");
    // Stored as the modulus of the draw, one more than the option's N: 5 becomes 6, for 0 to 5
    // swapped bits, and 0 becomes 1, whose remainder is always 0.
    breeding.tail_draw = static_cast<unsigned>(n) + 1;
  } else if (name == "elitism") {
    if (text != "on" && text != "off") return fail("on or off");
    breeding.elitism = text == "on";
  } else if (name == "stop") {
    double d = 0;
    if (!parse_real(text, d) || d <= 0) return fail("a finite number above 0");
    settings.stop = d;
  } else {  // max-generations
    unsigned long g = 0;
    // The upper limit is that of the int the number is stored in.
    if (!parse_whole(text, g) || g < 1 || g > INT_MAX)
      return fail("a whole number from 1 to 2147483647");
    settings.max_generations = static_cast<int>(g);
  }
  return true;
}

// Whether runs with these settings can end: the target within reach, and
// some pair of genes within the stop distance of it unless the runs are
// bounded by the user.
bool check_settings(const LabSettings& settings, bool bounded, std::string& error) {
  const Arm& arm = settings.breeding.arm;
  const double distance = std::hypot(arm.target_x, arm.target_y);
  // The tip can lie anywhere in the ring between these radii: links 5 and 4 reach distances 1 to
  // 9. The target 2,3 is about 3.61 away, well inside.
  const double inner = std::abs(arm.link1 - arm.link2), outer = arm.link1 + arm.link2;
  const std::string target = "target (" + number(arm.target_x) + ", " + number(arm.target_y) + ")";
  // The stop distance widens the ring at both edges, since the tip need only come that close. With
  // links 5 and 4 and a stop of 0.05, distances from 0.95 to 9.05 pass.
  if (distance > outer + settings.stop || distance < inner - settings.stop) {
    error = target + " is out of reach: the tip reaches distances " + number(inner) + " to " +
            number(outer) + " from the base";
    return false;
  }
  // A generation limit ends even a run that finds nothing, so the grid need not be searched. The
  // reach test above applies either way.
  if (bounded) return true;
  // The grid of the last settings checked is kept: a sweep checks the same
  // arm for every value of most settings.
  static Arm last_arm{};
  // Zero matches no stop that apply_setting accepts, as it demands one above 0, so the first such
  // call fills the grid.
  static double last_stop = 0.0;
  static GridResult grid{};
  // These five numbers are the key of the kept grid. Anything else the grid comes to depend on
  // must be compared here too, or a stale result would be used.
  if (last_stop != settings.stop || last_arm.link1 != arm.link1 || last_arm.link2 != arm.link2 ||
      last_arm.target_x != arm.target_x || last_arm.target_y != arm.target_y) {
    grid = exhaustive_grid(arm, settings.stop);
    last_arm = arm;
    last_stop = settings.stop;
  }
  if (grid.within > 0) return true;
  error = "no pair of genes puts the tip within " + number(settings.stop) + " of " + target +
          ": the nearest is " + number(static_cast<double>(grid.best_error)) +
          " away (give --max-generations to run anyway)";
  return false;
}

// The pointer is into the constant table, so it stays valid; null means there is no such option.
const OptionRule* find_option(std::string_view name) {
  for (const OptionRule& rule : kOptions)
    if (rule.name == name) return &rule;
  return nullptr;
}

// Help and version get 0, which allows no option at all; the parser returns before asking about
// them.
unsigned command_bit(Command command) {
  switch (command) {
    case Command::runs:
      return RUNS;
    case Command::trace:
      return TRACE;
    case Command::compare:
      return COMPARE;
    case Command::sweep:
      return SWEEP;
    default:
      return 0;
  }
}

ParsedArguments failure(std::string message) { return {false, {}, std::move(message)}; }

// Reads a sweep's --vary text into options.values.
bool read_sweep(std::string_view text, const std::vector<std::string>& given, LabOptions& options,
                std::string& error) {
  const std::size_t equals = text.find('=');
  // Without an '=' this takes the whole text, so a bare "tail" counts as known and only the npos
  // test below refuses it.
  const std::string_view name = text.substr(0, equals);
  bool known = false;
  for (const std::string_view setting : kSettings) known = known || setting == name;
  if (equals == std::string_view::npos || !known) {
    std::string names;
    for (const std::string_view setting : kSettings)
      names += (names.empty() ? "" : ", ") + std::string(setting);
    error = "--vary needs NAME=V1,V2,... with NAME one of " + names + ", not " + quoted(text);
    return false;
  }
  // The one setting whose option has another name. Giving both is refused, because each value of
  // the sweep would overwrite what the option set.
  const std::string option = name == "elitism" ? "--no-elitism" : "--" + std::string(name);
  for (const std::string& other : given) {
    if (other == option) {
      error = "--vary " + std::string(name) + " and " + option + " both set " + std::string(name);
      return false;
    }
  }
  options.vary = name;
  // Pairs are separated by ';', since their numbers are by ','.
  const char separator = name == "target" || name == "links" ? ';' : ',';
  std::string_view rest = text.substr(equals + 1);
  // The piece after the last separator is read too, so a doubled or trailing separator yields an
  // empty value, which apply_setting refuses.
  while (true) {
    const std::size_t end = rest.find(separator);
    const std::string_view value = rest.substr(0, end);
    // Starts from the settings of the whole command line, not from the previous value, so that the
    // values differ in the varied setting alone.
    SweepValue sweep{std::string(value), options.settings};
    if (!apply_setting(name, value, sweep.settings, error)) {
      error = "--vary " + std::string(name) + ": " + error;
      return false;
    }
    // Values are compared as text, not by meaning: 1/100 and 2/200 count as two.
    for (const SweepValue& earlier : options.values) {
      if (earlier.text == sweep.text) {
        error = "--vary " + std::string(name) + " names " + quoted(value) + " twice";
        return false;
      }
    }
    options.values.push_back(sweep);
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  // Every swept value is then a limit on the runs, so check_settings may treat them as bounded.
  if (name == "max-generations") options.max_generations_given = true;
  return true;
}

}  // namespace

// Makes a user's text fit for a one-line message: quotes and backslashes are escaped so its end
// stays clear, and control bytes become visible, the escape byte as \x1b. Bytes from 0x80 up pass
// unchanged, which keeps UTF-8 readable.
std::string quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes in
    // the test against 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "'";
}

// sysconf gives -1 when it cannot tell, which counts as one core. The cap keeps the default within
// what --jobs itself accepts.
unsigned online_cores() {
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  if (cores < 1) return 1;
  return cores > static_cast<long>(MAX_JOBS) ? MAX_JOBS : static_cast<unsigned>(cores);
}

std::string lab_version() { return "ga_ik_lab " GA_IK_VERSION "\n"; }

// The limits and the core count are filled in when called, but the defaults and the other ranges
// are plain text here, so a change to one of those has to be made in this text as well.
std::string lab_usage() {
  return "usage: ga_ik_lab COMMAND [OPTIONS]\n"
         "\n"
         "The genetic algorithm of ga_ik from given seeds, beside random search, the\n"
         "exhaustive grid of gene pairs and the closed-form solution of the arm.\n"
         "N runs take the seeds S, S+1, ..., S+N-1. The population is always ten\n"
         "chromosomes of two ten-bit genes, as in ga_ik.\n"
         "\n"
         "commands:\n"
         "  runs     N runs: generations, evaluations, rand draws and time\n"
         "  trace    one run, generation by generation\n"
         "  compare  evaluations to a solution, the GA beside random search, with the\n"
         "           exhaustive grid and the closed form\n"
         "  sweep    N runs for each value of one setting, on the same seeds\n"
         "\n"
         "options:\n"
         "  --count N          runs (per search, per sweep value), default 100; at most\n"
         "                     " +
         std::to_string(MAX_RUNS) + " (compare: " + std::to_string(MAX_COMPARE) +
         "; sweep: all values together)\n"
         "  --seed S           the first seed, 0 to 4294967295, default 1\n"
         "  --jobs J           worker processes, 1 to " +
         std::to_string(MAX_JOBS) + ", default the online cores (" +
         std::to_string(online_cores()) +
         ")\n"
         "  --vary NAME=V,...  sweep: the setting varied and its values, as in\n"
         "                     mutation=1/100,2/100 tail=1,5 elitism=on,off\n"
         "                     target=2,3;6,1 (pairs separated by ';')\n"
         "  --csv FILE         runs, compare, sweep: one row per run; trace: one row\n"
         "                     per generation; \"-\" writes it to standard output\n"
         "  --svg FILE         a picture of the results; \"-\": standard output\n"
         "  --html FILE        trace: a page that replays the run generation by\n"
         "                     generation, for any browser, offline; \"-\" as above\n"
         "  --help             this text\n"
         "  --version          the lab's version\n"
         "\n"
         "settings (every command; the defaults are ga_ik's):\n"
         "  --target X,Y         the target point, finite, default 2,3\n"
         "  --links L1,L2        the link lengths, above 0, default 5,4\n"
         "  --mutation K/D       a bit flips when rand() % D < K: 0 <= K <= D,\n"
         "                       1 <= D <= 65536, default 2/100\n"
         "  --tail N             crossover swaps the last rand() % (N + 1) bits of\n"
         "                       each gene, 0 to 10, default 5\n"
         "  --no-elitism         the best member is not carried over (default: it is)\n"
         "  --stop D             a run stops once the best fitness is at most D,\n"
         "                       above 0, default 0.05\n"
         "  --max-generations G  a run that reaches G generations ends unsolved,\n"
         "                       1 to 2147483647, default 1000000\n"
         "\n"
         "A value follows its option or an '=' (--count=5); a value that starts\n"
         "with \"--\" takes the '=' form. Exit status: 0, 1 when a file or standard\n"
         "output cannot be written, 2 for a bad command line.\n";
}

// Works in three steps: the command word, then the options from left to right, then the checks
// that need all of them. It returns at the first failure, so the message names one problem, and
// options are handed back only on success.
ParsedArguments parse_lab_arguments(int argc, const char* const* argv) {
  LabOptions options;
  options.jobs = online_cores();
  if (argc < 2) return failure("missing command (runs, trace, compare or sweep); see --help");
  const std::string_view command = argv[1];
  // These stand in the command's place and take nothing after them.
  if (command == "--help" || command == "-h" || command == "--version") {
    if (argc > 2)
      return failure("unexpected argument " + quoted(argv[2]) + " after " + std::string(command));
    options.command = command == "--version" ? Command::version : Command::help;
    return {true, options, ""};
  }
  if (command == "runs") {
    options.command = Command::runs;
  } else if (command == "trace") {
    options.command = Command::trace;
  } else if (command == "compare") {
    options.command = Command::compare;
  } else if (command == "sweep") {
    options.command = Command::sweep;
  } else {
    return failure("unknown command " + quoted(command) + "; see --help");
  }

  std::vector<std::string> given;
  std::string vary;
  bool help = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word.substr(0, 2) != "--")
      return failure("unexpected argument " + quoted(word) + "; options start with --");
    // Cut at the first '=', so "--vary=tail=1,5" keeps "tail=1,5" as its value.
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const OptionRule* rule = find_option(name);
    if (!rule) return failure("unknown option " + quoted(name) + "; see --help");
    if ((rule->commands & command_bit(options.command)) == 0)
      return failure("option " + std::string(name) + " is not one of " + std::string(command) +
                     "'s; see --help");
    for (const std::string& earlier : given)
      if (earlier == name) return failure("option " + std::string(name) + " given twice");
    // Names are kept without their values: they catch repeats here and conflicts with --vary in
    // read_sweep.
    given.emplace_back(name);

    std::string_view value;
    if (!rule->value) {
      if (equals != std::string_view::npos)
        return failure("option " + std::string(name) + " takes no value");
    } else if (equals != std::string_view::npos) {
      value = word.substr(equals + 1);
    } else if (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--") {
      // Only a word starting with "--" is refused as a value, so "-1,2" and a lone "-" are taken.
      // Moving i on keeps the value from being read as an option.
      value = argv[++i];
    } else {
      return failure("option " + std::string(name) + " needs a value (" + rule->value + ")");
    }

    std::string error;
    unsigned long whole = 0;
    if (name == "--help") {
      // Only noted here: the rest of the line is still read, and a mistake in it is reported
      // instead of the help.
      help = true;
    } else if (name == "--count" || name == "--seed" || name == "--jobs") {
      if (!parse_whole(value, whole))
        return failure("option " + std::string(name) + " needs a whole number, not " +
                       quoted(value));
      if (name == "--count") {
        // Its range is checked after the loop, since the limit depends on the command and on how
        // many values a sweep has.
        options.count = whole;
      } else if (name == "--seed") {
        if (whole > UINT_MAX) return failure("--seed must be at most 4294967295");
        options.seed = whole;
      } else {
        if (whole < 1 || whole > MAX_JOBS)
          return failure("--jobs must be from 1 to " + std::to_string(MAX_JOBS));
        options.jobs = static_cast<unsigned>(whole);
      }
    } else if (name == "--vary") {
      // Kept as text until the loop ends, because options after it, as in "--vary tail=1,5 --stop
      // 0.1", still change the settings each value copies.
      vary = value;
    } else if (name == "--csv" || name == "--svg" || name == "--html") {
      if (value.empty()) return failure("option " + std::string(name) + " needs a file name");
      (name == "--csv" ? options.csv : name == "--svg" ? options.svg : options.html) = value;
    } else if (name == "--no-elitism") {
      options.settings.breeding.elitism = false;
    } else {
      if (!apply_setting(name.substr(2), value, options.settings, error)) return failure(error);
      if (name == "--max-generations") options.max_generations_given = true;
    }
  }

  // Returns before the checks below, so "sweep --help" works without --vary.
  if (help) {
    options.command = Command::help;
    return {true, options, ""};
  }
  if (options.command == Command::sweep) {
    if (vary.empty()) return failure("sweep needs --vary NAME=V1,V2,...");
    std::string error;
    if (!read_sweep(vary, given, options, error)) return failure(error);
  }

  // A sweep's limit covers all its runs together: 100 runs for each of 5 values count as 500.
  const unsigned long values = options.command == Command::sweep ? options.values.size() : 1;
  const unsigned long limit = options.command == Command::compare ? MAX_COMPARE : MAX_RUNS;
  if (options.command == Command::trace) {
    // Trace does not accept --count, so the general default has to be replaced by its single run.
    options.count = 1;
  } else if (options.count == 0 || options.count * values > limit) {
    return failure(values > 1 ? "--count times the " + std::to_string(values) +
                                    " values must be from 1 to " + std::to_string(limit)
                              : "--count must be from 1 to " + std::to_string(limit));
  }
  // The last seed is the first plus the count less one, and must still fit 32 bits: seed
  // 4294967295 leaves room for one run only.
  if (options.seed + options.count - 1 > UINT_MAX)
    return failure("seeds " + std::to_string(options.seed) + " and on run past 4294967295");
  const std::pair<const char*, const std::string*> files[] = {
      {"--csv", &options.csv}, {"--svg", &options.svg}, {"--html", &options.html}};
  for (std::size_t a = 0; a < std::size(files); ++a) {
    for (std::size_t b = a + 1; b < std::size(files); ++b) {
      const std::string& one = *files[a].second;
      const std::string& other = *files[b].second;
      if (one.empty() || other.empty()) continue;
      const std::string both = std::string(files[a].first) + " and " + files[b].first;
      // Two outputs on one stream would run into each other. A single "-" is fine, and is not
      // compared as a file name.
      if (one == "-" && other == "-") return failure(both + " cannot both go to standard output");
      if (one != "-" && other != "-" && same_file(one, other))
        return failure(both + " name the same file");
    }
  }

  std::string error;
  if (options.command == Command::sweep) {
    // Each value's complete settings are checked, not options.settings, where the varied setting
    // still holds its default. One value that cannot work refuses the whole sweep.
    for (const SweepValue& value : options.values)
      if (!check_settings(value.settings, options.max_generations_given, error))
        return failure("with " + options.vary + " " + quoted(value.text) + ": " + error);
  } else if (!check_settings(options.settings, options.max_generations_given, error)) {
    return failure(error);
  }
  return {true, options, ""};
}
