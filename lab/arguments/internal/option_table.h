// What the parser's files share: the option table (which commands take
// each option, and its help), the names of options and commands, and what
// a command line has set so far. The table and the names are
// options.cpp's, the reading arguments.cpp's, the checks of the whole line
// checks.cpp's, and the usage, manual and completion usage.cpp's.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lab/arguments/arguments.h"
#include "lab/result/result.h"
#include "lab/settings/settings.h"

namespace ga_ik::lab::internal {

// The commands an option belongs to, as bits.
enum : unsigned { kRuns = 1, kTrace = 2, kCompare = 4, kSweep = 8, kReport = 16, kRunning = 15 };
// The outputs: of every command that runs, and of report.
inline constexpr unsigned kOutputs = kRunning | kReport;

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

// Every option that is not a setting, in --help's order.
std::span<const OptionRule> option_rules();

// An option as the command line names it: a rule of its own or a setting's.
struct Named {
  std::string_view name;
  const char* value;
  unsigned commands;
  const SettingRule* setting;  // nullptr for an option of option_rules()
};

// A command's panels, for --panel.
std::span<const std::string_view> panels_of(Command command);

std::string names(std::span<const std::string_view> panels);

// " (did you mean NAME?)" for a mistyped name, or "".
std::string did_you_mean(std::string_view name, const std::vector<std::string>& names);

// The commands by their names, for a mistyped one.
const std::vector<std::string>& command_names();

// Every setting is an option of every command.
Result<Named> find_option(std::string_view name);

unsigned command_bit(Command command);

Result<Command> parse_command(std::string_view word);

// What the options set beside LabOptions itself.
struct Parsed {
  LabOptions options;
  std::string vary;
  bool help = false, version = false;
  std::vector<std::string> given;  // the options named so far
};

// Reads a sweep's --vary text into options.study.values.
Status read_sweep(std::string_view text, const std::vector<std::string>& given,
                  LabOptions& options);

Status finish(Parsed& parsed);

}  // namespace ga_ik::lab::internal
