/*
 * Reads, checks and prints the settings of a run, all through one table. Each row joins a
 * setting's name, help and limits to the functions that parse it and write it as heading text, CSV
 * and JSON. apply_setting hands an option's text to its row's parser, which checks the whole value
 * before it stores any of it. The printers at the end walk the table in its order, so the heading,
 * the CSV header, the CSV values and the JSON list the settings alike. A writer that returns empty
 * text keeps its setting out of the heading, while the CSV still has its column.
 */
#include "lab/settings/settings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

#include "lab/text/text.h"

namespace ga_ik::lab {

namespace {

// Checked at compile time: changing a default tail, mutation chance or elitism here without
// changing kGaIkBreeding, or the other way round, stops the build.
static_assert(breeding_of(LabSettings{}).tail_draw == kGaIkBreeding.tail_draw &&
                  breeding_of(LabSettings{}).flip.scale == kGaIkBreeding.flip.scale &&
                  breeding_of(LabSettings{}).flip.bound == kGaIkBreeding.flip.bound &&
                  breeding_of(LabSettings{}).elitism == kGaIkBreeding.elitism,
              "the default settings breed as ga_ik does");

// Splits at the first comma, so in "1,2,3" the second number is asked to read "2,3". The first
// number may already be written when the second fails, so callers pass locals, not the settings'
// own fields.
bool read_pair(std::string_view text, double& a, double& b) {
  const std::size_t comma = text.find(',');
  // With the comma last, as in "3,", substr starts exactly at the end and gives an empty view,
  // which does not throw.
  return comma != std::string_view::npos && read_real(text.substr(0, comma), a) &&
         read_real(text.substr(comma + 1), b);
}

// The form for headings, through general; what must read back exactly goes through pair_csv
// instead.
std::string pair_text(double a, double b) { return general(a) + "," + general(b); }
// Files carry every number so that it reads back as the same double.
std::string pair_csv(double a, double b) { return exact(a) + "," + exact(b); }
// The same digits as in the CSV, made a JSON array by the brackets.
std::string pair_json(double a, double b) { return "[" + pair_csv(a, b) + "]"; }

bool parse_target(std::string_view text, LabSettings& s) {
  double x = 0, y = 0;
  // Both coordinates are checked before either is stored, so a refused point leaves the old target
  // whole. The limit itself is accepted, on either side of zero.
  if (!read_pair(text, x, y) || std::abs(x) > kMaxCoordinate || std::abs(y) > kMaxCoordinate)
    return false;
  s.arm.target_x = x;
  s.arm.target_y = y;
  return true;
}
std::string target_text(const LabSettings& s) { return pair_text(s.arm.target_x, s.arm.target_y); }
std::string target_csv(const LabSettings& s) { return pair_csv(s.arm.target_x, s.arm.target_y); }
std::string target_json(const LabSettings& s) { return pair_json(s.arm.target_x, s.arm.target_y); }

bool parse_links(std::string_view text, LabSettings& s) {
  double a = 0, b = 0;
  // Both ends of the range are allowed. The lower one keeps zero and negative lengths out as long
  // as kMinLink is above 0.
  const auto length = [](double l) { return l >= kMinLink && l <= kMaxCoordinate; };
  if (!read_pair(text, a, b) || !length(a) || !length(b)) return false;
  s.arm.link1 = a;
  s.arm.link2 = b;
  return true;
}
std::string links_text(const LabSettings& s) { return pair_text(s.arm.link1, s.arm.link2); }
std::string links_csv(const LabSettings& s) { return pair_csv(s.arm.link1, s.arm.link2); }
std::string links_json(const LabSettings& s) { return pair_json(s.arm.link1, s.arm.link2); }

// A chance K/D, 0 <= K <= D, 1 <= D <= kMaxChanceDivisor.
bool read_chance(std::string_view text, unsigned& k, unsigned& d) {
  // For "2/100" the slash is at 1, so K is read from "2" and D from "100". "0/1" passes and means
  // never, "3/2" is refused because K is above D, and D = 0 is refused because draws are taken
  // modulo D.
  const std::size_t slash = text.find('/');
  std::uint64_t a = 0, b = 0;
  if (slash == std::string_view::npos || !read_whole(text.substr(0, slash), a) ||
      !read_whole(text.substr(slash + 1), b) || b < 1 || b > kMaxChanceDivisor || a > b)
    return false;
  // Narrowed only after the 64-bit values passed the limits: with a 32-bit unsigned, 4294967297/1
  // would otherwise shrink to 1/1 and be taken.
  k = static_cast<unsigned>(a);
  d = static_cast<unsigned>(b);
  return true;
}
std::string chance_text(unsigned k, unsigned d) { return whole(k) + "/" + whole(d); }
// K and D stay apart as two whole numbers, so a reader gets the chance as it was given, not a
// rounded quotient.
std::string chance_json(unsigned k, unsigned d) { return "[" + whole(k) + "," + whole(d) + "]"; }

bool parse_mutation(std::string_view text, LabSettings& s) {
  // The fields can be passed straight in because read_chance writes them only once the whole text
  // has been accepted.
  return read_chance(text, s.mutation_k, s.mutation_d);
}
std::string mutation_text(const LabSettings& s) { return chance_text(s.mutation_k, s.mutation_d); }
std::string mutation_json(const LabSettings& s) { return chance_json(s.mutation_k, s.mutation_d); }

bool parse_crossover(std::string_view text, LabSettings& s) {
  return read_chance(text, s.crossover_k, s.crossover_d);
}
// Written whatever the chance is, so the CSV column is filled even where crossover_text returns
// nothing.
std::string crossover_csv(const LabSettings& s) {
  return chance_text(s.crossover_k, s.crossover_d);
}
// Named in a table's head only when matings may not cross.
std::string crossover_text(const LabSettings& s) {
  // Any K equal to D counts, not just the default 1/1: at 7/7 rand() % 7 is below 7 every time, so
  // every mating crosses.
  return s.crossover_k == s.crossover_d ? "" : crossover_csv(s);
}
std::string crossover_json(const LabSettings& s) {
  return chance_json(s.crossover_k, s.crossover_d);
}

bool parse_tail(std::string_view text, LabSettings& s) {
  std::uint64_t n = 0;
  // Zero is allowed: the tail is drawn as rand() % (N + 1), and rand() % 1 is 0, so no bits are
  // swapped.
  if (!read_whole(text, n) || n > kMaxTail) return false;
  s.tail = static_cast<unsigned>(n);
  return true;
}
std::string tail_text(const LabSettings& s) { return whole(s.tail); }

bool parse_elitism(std::string_view text, LabSettings& s) {
  // Only these two exact words are taken; "On" or "1" is refused rather than read as off.
  if (text != "on" && text != "off") return false;
  s.elitism = text == "on";
  return true;
}
std::string elitism_text(const LabSettings& s) { return s.elitism ? "on" : "off"; }
std::string elitism_json(const LabSettings& s) { return s.elitism ? "true" : "false"; }

bool parse_stop(std::string_view text, LabSettings& s) {
  double d = 0;
  // Zero is refused along with the negatives, so a run cannot be asked to stop only on an exact
  // hit.
  if (!read_real(text, d) || d <= 0) return false;
  s.stop = d;
  return true;
}
std::string stop_text(const LabSettings& s) { return general(s.stop); }
std::string stop_csv(const LabSettings& s) { return exact(s.stop); }

bool parse_max_generations(std::string_view text, LabSettings& s) {
  std::uint64_t g = 0;
  // The field is an int, so the upper limit is checked on the 64-bit value, before the cast could
  // change it.
  if (!read_whole(text, g) || g < 1 || g > INT_MAX) return false;
  s.max_generations = static_cast<int>(g);
  return true;
}
std::string max_generations_csv(const LabSettings& s) {
  return whole(static_cast<unsigned long long>(s.max_generations));
}
// Named in a table's head only when it is not the default.
std::string max_generations_text(const LabSettings& s) {
  // Compared with a freshly made LabSettings, so a changed default is followed here without an
  // edit.
  return s.max_generations == LabSettings{}.max_generations ? "" : max_generations_csv(s);
}

// Zero stands for no restart inside the settings, but only the word "none" sets it: a typed 0
// falls to the g < 1 check and is refused.
bool parse_restart(std::string_view text, LabSettings& s) {
  std::uint64_t g = 0;
  if (text == "none") {
    s.restart = 0;
    return true;
  }
  if (!read_whole(text, g) || g < 1 || g > INT_MAX) return false;
  s.restart = static_cast<int>(g);
  return true;
}
std::string restart_text(const LabSettings& s) {
  // Empty when there is no restart, which is what makes settings_text leave the setting out.
  return s.restart > 0 ? whole(static_cast<unsigned long long>(s.restart)) : "";
}
// "none" is the word parse_restart takes, so the CSV's value can be given back as an option.
std::string restart_csv(const LabSettings& s) { return s.restart > 0 ? restart_text(s) : "none"; }
std::string restart_json(const LabSettings& s) {
  return s.restart > 0 ? whole(static_cast<unsigned long long>(s.restart)) : "null";
}

bool parse_max_evaluations(std::string_view text, LabSettings& s) {
  std::uint64_t e = 0;
  if (text == "none") {
    s.max_evaluations = 0;
    return true;
  }
  // The least budget is the constant POPULATION_SIZE, not the population set in s, so the answer
  // does not depend on which option is applied first. Zero is out of reach here and stays free to
  // mean no limit, as for restart.
  if (!read_whole(text, e) || e < POPULATION_SIZE || e > kMaxEvaluations) return false;
  s.max_evaluations = e;
  return true;
}
std::string max_evaluations_text(const LabSettings& s) {
  return s.max_evaluations > 0 ? whole(s.max_evaluations) : "";
}
std::string max_evaluations_csv(const LabSettings& s) {
  return s.max_evaluations > 0 ? max_evaluations_text(s) : "none";
}
std::string max_evaluations_json(const LabSettings& s) {
  return s.max_evaluations > 0 ? max_evaluations_text(s) : "null";
}

bool parse_population(std::string_view text, LabSettings& s) {
  std::uint64_t n = 0;
  // Breeding makes population / 2 matings of two children each, so an odd count would leave a
  // member unbred: 5 would give 2 matings and 4 children.
  if (!read_whole(text, n) || n < 2 || n > kMaxPopulation || n % 2 != 0) return false;
  s.population = static_cast<unsigned>(n);
  return true;
}
std::string population_csv(const LabSettings& s) { return whole(s.population); }
// Named in a table's head only when it is not ga_ik's.
std::string population_text(const LabSettings& s) {
  // Measured against the constant POPULATION_SIZE, not against a default LabSettings as
  // max_generations_text does.
  return s.population == POPULATION_SIZE ? "" : population_csv(s);
}

bool parse_slots(std::string_view text, LabSettings& s) {
  std::uint64_t w = 0;
  // At least one slot is needed because a parent's slot is a draw taken modulo this number.
  if (!read_whole(text, w) || w < 1 || w > kMaxSlots) return false;
  s.slots = static_cast<unsigned>(w);
  return true;
}
std::string slots_csv(const LabSettings& s) { return whole(s.slots); }
std::string slots_text(const LabSettings& s) { return s.slots == WHEEL_SLOTS ? "" : slots_csv(s); }

// The table, made on first use: its limits are written from the constants
// the parsers check.
std::span<const SettingRule> rules() {
  // Being static, the table is built once and lives until the program ends, so the span and any
  // pointer to a row stay valid. Row order is output order: moving a row moves its CSV column. A
  // row's column names must match its CSV writer in number, as "target_x,target_y" does with the
  // two values of target_csv. The character after the limits is ';' where a value itself holds a
  // comma and ',' elsewhere.
  static const SettingRule table[] = {
      {"target", "X,Y", "the target point", "the point the tip of the arm should reach",
       "two numbers X,Y from -" + fixed(kMaxCoordinate, 0) + " to " + fixed(kMaxCoordinate, 0), ';',
       parse_target, target_text, "target_x,target_y", target_csv, target_json},
      {"links", "L1,L2", "the link lengths",
       "how long the arm's two parts are: shoulder to elbow, then elbow to tip",
       "two lengths L1,L2 from " + fixed(kMinLink, 6) + " to " + fixed(kMaxCoordinate, 0), ';',
       parse_links, links_text, "link1,link2", links_csv, links_json},
      {"mutation", "K/D", "a bit flips when rand() % D < K",
       "the chance that each bit of a child's genes flips, K in D: 2/100 flips about one bit in "
       "50, which brings new angles; too much spoils good children",
       "K/D with 0 <= K <= D and 1 <= D <= " + whole(kMaxChanceDivisor), ',', parse_mutation,
       mutation_text, "mutation", mutation_text, mutation_json},
      {"tail", "N", "crossover swaps the last rand() % (N + 1) bits of each gene",
       "crossover: two parents swap the last few bits of each gene, from none up to N of them, "
       "drawn anew for each mating, so that each child mixes both parents",
       "a whole number from 0 to " + whole(kMaxTail), ',', parse_tail, tail_text, "tail", tail_text,
       tail_text},
      {"elitism", nullptr, "the best member is not carried over (default: it is)",
       "the best member is copied unchanged into the next generation, so that the best fitness "
       "never gets worse",
       "on or off", ',', parse_elitism, elitism_text, "elitism", elitism_text, elitism_json},
      {"stop", "D", "a run stops once the best fitness is at most D",
       "the run stops once the best tip is this close to the target", "a finite number above 0",
       ',', parse_stop, stop_text, "stop", stop_csv, stop_csv},
      {"restart", "G",
       "a run unsolved after G generations starts again from a fresh first population, its "
       "evaluations and draws counted on",
       "after this many generations without reaching the target, start over from new random "
       "members, as if a new run, counting on",
       "a whole number from 1 to " + whole(INT_MAX) + " or none", ',', parse_restart, restart_text,
       "restart", restart_csv, restart_json},
      {"max-generations", "G", "a run that reaches G generations ends unsolved",
       "the run gives up after this many generations", "a whole number from 1 to " + whole(INT_MAX),
       ',', parse_max_generations, max_generations_text, "max_generations", max_generations_csv,
       max_generations_csv,
       /*budget=*/true},
      {"max-evaluations", "E",
       "a run ends unsolved before a generation or fresh start would take it past E "
       "evaluations, and random search after E; the budget that ends every search alike",
       "the run gives up once it has scored this many arms; random search, which scores one arm "
       "at a time, gets the same",
       "a whole number from " + whole(POPULATION_SIZE) + " to " + whole(kMaxEvaluations) +
           " or none",
       ',', parse_max_evaluations, max_evaluations_text, "max_evaluations", max_evaluations_csv,
       max_evaluations_json, /*budget=*/true, /*later=*/true},
      {"population", "N",
       "chromosomes a generation: N / 2 matings of two distinct parents, N children",
       "how many arms (members) each generation holds: each two parents drawn make two "
       "children",
       "an even whole number from 2 to " + whole(kMaxPopulation), ',', parse_population,
       population_text, "population", population_csv, population_csv, /*budget=*/false,
       /*later=*/true},
      {"slots", "W",
       "the roulette wheel's slots: a member owns W times its selection probability of them, cut, "
       "and member 0 the slots left over; a generation in which fewer than two members own "
       "slots can draw no two distinct parents, and its run ends stuck",
       "how finely the roulette wheel is cut: a member holds more slots the closer its tip, and "
       "a parent is picked by drawing one slot at random; with too few slots, the weaker members "
       "hold none",
       "a whole number from 1 to " + whole(kMaxSlots), ',', parse_slots, slots_text, "slots",
       slots_csv, slots_csv, /*budget=*/false, /*later=*/true},
      {"crossover", "K/D",
       "a mating crosses its parents when rand() % D < K, else its children are copies of "
       "them; at K = D (the default, 1/1) every mating crosses and draws nothing for it",
       "the chance that two parents swap tails at all, K in D: 1/1 always (ga_ik's way), 7/10 "
       "lets three matings in ten hand their parents on unchanged but for mutation",
       "K/D with 0 <= K <= D and 1 <= D <= " + whole(kMaxChanceDivisor), ',', parse_crossover,
       crossover_text, "crossover", crossover_csv, crossover_json, /*budget=*/false,
       /*later=*/true},
  };
  return table;
}

}  // namespace

std::span<const SettingRule> setting_rules() { return rules(); }

// Takes the bare name, such as "elitism", without dashes or "no-", and compares it exactly. The
// result points into the table, so the caller must not free it, and is null for an unknown name.
const SettingRule* find_setting(std::string_view name) {
  for (const SettingRule& rule : rules())
    if (rule.name == name) return &rule;
  return nullptr;
}

bool is_budget_setting(std::string_view name) {
  const SettingRule* rule = find_setting(name);
  // An unknown name is simply not a budget: the null test comes first, so no missing row is read.
  return rule && rule->budget;
}

std::string setting_option(const SettingRule& rule) {
  // A row without a value placeholder is a switch that turns its setting off: slots gives
  // "--slots", elitism gives "--no-elitism".
  return (rule.value ? "--" : "--no-") + std::string(rule.name);
}

// On failure the settings are as they were, since each parser stores its values only after its
// last check. The message is put together from the row's own limits, so it cannot differ from the
// help.
Status apply_setting(const SettingRule& rule, std::string_view text, LabSettings& settings) {
  if (rule.parse(text, settings)) return done();
  return Failure{"--" + std::string(rule.name) + " needs " + std::string(rule.need) + ", not " +
                 quoted(text)};
}

std::string settings_text(const LabSettings& settings, std::string_view varied) {
  // Lines of at most 79 columns, broken after a comma.
  std::string text, line;
  // A setting is left out when it is the one named in varied or when its text is empty.
  for (const SettingRule& rule : rules()) {
    // Some settings are named only when they are not the default.
    if (!rule.columns || rule.name == varied || rule.text(settings).empty()) continue;
    const std::string part = std::string(rule.name) + " " + rule.text(settings);
    // The 2 is the ", " that would join them: a line of 70 takes a part of 7, making 79, while a
    // part of 8 starts a new line. An empty line takes its first part at any length, so no line is
    // left blank.
    if (!line.empty() && line.size() + 2 + part.size() > 79) {
      text += line + ",\n";
      line.clear();
    } else if (!line.empty()) {
      line += ", ";
    }
    line += part;
  }
  // The last line is still in line, not in text, and gets no comma or newline after it.
  return text + line;
}

// Starts with a comma, to be put after columns the caller has already written. It must skip the
// same rows as settings_csv_values, or names and values would drift apart.
std::string settings_csv_header() {
  std::string header;
  for (const SettingRule& rule : rules())
    if (rule.columns) header += std::string(",") + rule.columns;
  return header;
}

std::string settings_csv_values(const LabSettings& settings) {
  std::string values;
  // Uses the csv writers, which return a value even for a default or a switched-off setting, so
  // each line has the same number of columns.
  for (const SettingRule& rule : rules())
    if (rule.columns) values += "," + rule.csv(settings);
  return values;
}

// Gives the members without the braces around them, so that a caller can place them in an object
// beside its own.
std::string settings_json(const LabSettings& settings) {
  std::string members;
  for (const SettingRule& rule : rules()) {
    if (!rule.columns) continue;
    members += members.empty() ? "\"" : ",\"";
    members += rule.name;
    // The value goes in unquoted, so each json writer must return valid JSON by itself, such as
    // [2,100], true or null.
    members += "\":" + rule.json(settings);
  }
  std::string text = settings_text(settings);
  // Each break follows a comma, so ",\n" becomes ", ", the same separator as inside a line, and
  // the text reads as one line.
  std::replace(text.begin(), text.end(), '\n', ' ');
  return members + ",\"text\":" + json_string(text);
}

std::string setting_rules_json() {
  const LabSettings defaults;
  std::string table;
  // The default is written by the csv writer and sent as a string, a form the row's own parser
  // takes, such as "none" for no restart. "flag" is true just where "value" is null.
  for (const SettingRule& rule : rules()) {
    table += table.empty() ? "[" : ",";
    table += "{\"name\":" + json_string(rule.name) +
             ",\"flag\":" + (rule.value ? "false" : "true") +
             ",\"value\":" + (rule.value ? json_string(rule.value) : "null") +
             ",\"meaning\":" + json_string(rule.meaning) + ",\"plain\":" + json_string(rule.plain) +
             ",\"need\":" + json_string(rule.need) +
             ",\"default\":" + json_string(rule.csv(defaults)) + "}";
  }
  return table + "]";
}

}  // namespace ga_ik::lab
