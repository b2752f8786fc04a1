// The lab's settings: how it breeds and when a run ends, as the user gives
// them. One table lists them; the command line, --help, the tables, the CSV
// files and the replay page all read it, so a setting is named, parsed and
// printed in one place.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "breeding/breeding.h"
#include "lab/result/result.h"
#include "selection/selection.h"

namespace ga_ik::lab {

// The defaults are ga_ik's own.
struct LabSettings {
  Arm arm = kGaIkArm;
  unsigned mutation_k = 2, mutation_d = MUTATION_DRAW;  // a bit flips when rand() % d < k
  unsigned tail = CROSSOVER_TAIL_DRAW - 1;              // crossover swaps rand() % (tail + 1) bits
  bool elitism = true;
  double stop = STOP_DISTANCE;
  int max_generations = 1000000;  // a run that gets this far ends unsolved
  // A run ends unsolved before a generation or fresh start would take its
  // evaluations past this; 0: no such budget.
  std::uint64_t max_evaluations = 0;
  int restart = 0;  // a run unsolved after this many generations starts afresh; 0: never
  unsigned population = POPULATION_SIZE;  // chromosomes a generation, even
  unsigned slots = WHEEL_SLOTS;           // of the roulette wheel
  // A mating crosses its parents when rand() % d < k; at k = d, with no draw.
  unsigned crossover_k = 1, crossover_d = 1;

  friend bool operator==(const LabSettings&, const LabSettings&) = default;
};

// How the solver breeds with these settings.
constexpr Breeding breeding_of(const LabSettings& settings) {
  return {settings.arm,     settings.tail + 1, chance(settings.mutation_k, settings.mutation_d),
          settings.elitism, settings.slots,    chance(settings.crossover_k, settings.crossover_d)};
}

// The limits a value must keep. Lengths and coordinates within a million
// keep the tip, every fitness and every selection probability finite in
// float; links of at least a millionth keep the tip off float's zero. A
// chance's divisor (mutation's, crossover's) is within what one draw's
// test takes.
inline constexpr unsigned kMaxChanceDivisor = 1u << 16;
inline constexpr unsigned kMaxTail = GENE_BITS;
inline constexpr double kMaxCoordinate = 1e6;
inline constexpr double kMinLink = 1e-6;
// A budget of evaluations holds the first population's ten and at most a
// million million.
inline constexpr std::uint64_t kMaxEvaluations = 1000000000000;
// A wheel of at most a million slots; a population's size is even, from 2
// to kMaxPopulation.
inline constexpr unsigned kMaxSlots = 1000000;

// One setting: its option, what it means and what its values may be, and
// how each kind of output writes it.
struct SettingRule {
  std::string_view name;     // the option --NAME, and the NAME of sweep --vary NAME=...
  const char* value;         // the value's name in --help; nullptr: the flag --no-NAME
  std::string_view meaning;  // for --help
  std::string_view plain;    // the same in a student's words, for the playground
  std::string need;          // what a value must be, for --help and errors
  char separator;            // between the values of a sweep: ';' for pairs of numbers
  bool (*parse)(std::string_view text, LabSettings& settings);
  // As tables and --vary write it; empty where a table's head leaves it out.
  std::string (*text)(const LabSettings& settings);
  // The CSV files' columns and their values at full precision, and the
  // replay page's value.
  const char* columns;
  std::string (*csv)(const LabSettings& settings);
  std::string (*json)(const LabSettings& settings);
  // A budget: it ends runs unsolved, so that values of it set side by side
  // differ in what they allow, on purpose.
  bool budget = false;
  // Its columns came after the first files', which report still reads
  // (their runs had its default): every later row, a new one too, stands
  // after the others.
  bool later = false;
};

// Every setting, in the order the outputs list them.
std::span<const SettingRule> setting_rules();

// The rule of the given name, or nullptr.
const SettingRule* find_setting(std::string_view name);

// Whether the setting of that name is a budget (its row's flag).
bool is_budget_setting(std::string_view name);

// The option that sets a rule: --NAME, or --no-NAME for a flag.
std::string setting_option(const SettingRule& rule);

// Sets the rule's setting from text; the failure says what the option needs.
Status apply_setting(const SettingRule& rule, std::string_view text, LabSettings& settings);

// "target 2,3, links 5,4, ...", for a table's head; varied is left out.
std::string settings_text(const LabSettings& settings, std::string_view varied = "");

// ",target_x,target_y,...,stop" and the row's values for it.
std::string settings_csv_header();
std::string settings_csv_values(const LabSettings& settings);

// "\"target\":[2,3],...,\"stop\":0.05", the members of a JSON object, and
// "text", the settings as a table's head names them.
std::string settings_json(const LabSettings& settings);

// The table itself as a JSON array, for the page's fields: each setting's
// name, whether it is a flag, its value's name, meaning, the values it
// takes and its default as the command line writes it.
std::string setting_rules_json();

}  // namespace ga_ik::lab
