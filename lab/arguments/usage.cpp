// What the parser writes of itself: the usage for --help, the manual page
// and bash's completion, from the tables of settings and options.

#include <algorithm>
#include <span>
#include <string_view>

#include "lab/arguments/arguments.h"
#include "lab/arguments/internal/option_table.h"
#include "lab/text/text.h"

#ifndef GA_IK_VERSION
// Stands in when the build names no version. A value from the build must be a string literal too,
// since lab_version() and lab_manual() join it to the literals beside it at compile time.
#define GA_IK_VERSION "unknown"
#endif

namespace ga_ik::lab {

using namespace internal;

namespace {

std::string settings_usage() {
  std::string out = "settings (the defaults are ga_ik's):\n";
  const LabSettings defaults;
  for (const SettingRule& rule : setting_rules()) {
    std::string head = "  " + setting_option(rule);
    if (rule.value) head += std::string(" ") + rule.value;
    // resize() cuts as well as pads, so an option with its value must stay under 23 columns here;
    // options_usage() lets a long one push its text to the right instead.
    head.resize(23, ' ');
    std::string text(rule.meaning);
    // A default stays on one line with its value.
    if (rule.value) {
      // The byte \x1f holds the place of the space before the value, so that wrapped() finds no
      // space to break at there. The loop below puts the space back once the lines are cut; done
      // earlier, it would undo this.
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
  for (const OptionRule& rule : option_rules()) {
    // bit may hold one command or several, and a rule is listed when it shares any of them. The
    // general usage passes kRunning, 15, which shows --baseline (24, sharing 8) and leaves out
    // --partial (16); that one appears in report's own usage.
    if ((rule.commands & bit) == 0) continue;
    std::string head = "  " + std::string(rule.name);
    if (rule.value) head += std::string(" ") + rule.value;
    // The two spaces go on before the padding, so a long head still has a gap before its text. "
    // --count N" is 11 columns, 13 with the gap, and is padded to 21; "  --improvements FILE" is
    // 21 already and ends at 23, which max() keeps.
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
  // Follows the name in the general usage. A line break inside it must bring its own 11 spaces,
  // the width lab_usage() pads the names to, as compare's does.
  const char* line;
  // Must end in a line break: lab_usage() needs it for the blank line that follows, and
  // lab_manual(), which turns breaks into spaces, for the space before "Options:".
  const char* text;
};

// The usage, the manual and the completion list the commands in this order. help and version have
// no row; the completion adds help to its first words by hand.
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

// Text as troff reads it: a backslash written as one, a minus sign for a
// hyphen, and no line that starts with a control character.
std::string troff(std::string_view text) {
  std::string out;
  bool line_start = true;
  for (const char c : text) {
    // \& is a character of no width: before a leading dot or apostrophe it keeps troff from taking
    // the line as a request. Inside a line both pass unchanged.
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    // "--seed" becomes "\-\-seed". Text that already holds troff escapes must not come through
    // here, as its backslashes would be printed.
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
  // .TP takes the line after it as the label and what follows as the indented text. The \fI and
  // \fR that set the value in italics are added outside troff(), which would turn them into
  // printed text; a flag has no value and gets neither.
  return ".TP\n.B " + troff(name) + (value ? " \\fI" + troff(value) + "\\fR" : "") + "\n" +
         troff(text) + "\n";
}

}  // namespace

std::string lab_usage(std::optional<Command> topic) {
  for (const CommandHelp& help : kCommands) {
    // An empty topic equals no command, and help and version have no row, so for these the loop
    // runs out and the general usage below is returned.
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

std::string lab_manual() {
  // The date field is left empty, and the options' help is asked for with false further down, so
  // neither the day nor this machine's memory and cores change the page.
  std::string page = ".TH GA_IK_LAB 1 \"\" \"ga_ik_lab " GA_IK_VERSION "\" \"User Commands\"\n";
  page += ".SH NAME\nga_ik_lab \\- study the genetic algorithm of ga_ik\n";
  page += ".SH SYNOPSIS\n";
  // The .br after each command keeps it on a line of its own; troff would otherwise fill them all
  // into one paragraph.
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
    for (const OptionRule& rule : option_rules())
      if ((rule.commands & command_bit(help.command)) != 0)
        options.append(options.empty() ? "" : ", ").append(rule.name);
    std::string text = help.text;
    std::replace(text.begin(), text.end(), '\n', ' ');
    page += ".TP\n.B " + std::string(help.name) + "\n" + troff(text) +
            "Options: " + troff(options) +
            (help.command == Command::report ? "." : "; and the settings.") + "\n";
  }
  page += ".SH OPTIONS\n";
  for (const OptionRule& rule : option_rules())
    page += manual_option(rule.name, rule.value, rule.help(false));
  page += ".SH SETTINGS\nThe defaults are ga_ik's.\n";
  const LabSettings defaults;
  for (const SettingRule& rule : setting_rules())
    page += manual_option(
        setting_option(rule), rule.value,
        std::string(rule.meaning) +
            (rule.value ? ", " + rule.need + ", default " + rule.csv(defaults) : std::string()) +
            ".");
  // This text is already in troff's terms, its minus signs written as \-, and is appended without
  // troff(), which would escape the backslashes again. Between .nf and .fi the example commands
  // keep their own lines.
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
    for (const OptionRule& rule : option_rules())
      if ((rule.commands & command_bit(help.command)) != 0)
        words.append(words.empty() ? "" : " ").append(rule.name);
    // In step with find_option(), which gives a setting the bits of the running commands and not
    // report's.
    if (help.command != Command::report)
      for (const SettingRule& rule : setting_rules()) words += " " + setting_option(rule);
    cases += "    " + std::string(help.name) + ") words=\"" + words + "\" ;;\n";
  }
  // After --panel, the panels of the command's picture; report's are those
  // of the rows' command, any of them.
  const auto panel_words = [](std::initializer_list<std::span<const std::string_view>> lists) {
    // A panel named in several lists is kept once, where it first appears. That matters for the
    // last arm below, which joins the lists of three commands.
    std::vector<std::string_view> names;
    for (const auto& list : lists)
      for (const std::string_view name : list)
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    std::string words;
    for (const std::string_view name : names) words.append(words.empty() ? "" : " ").append(name);
    return words;
  };
  // This inner case just sets words; the script's --panel arm runs it and then hands words to
  // compgen. Its last arm, *, is the one report reaches, and has no list of trace's panels.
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
  // Each name ends in '=', and the script turns off the space after a completion, so the values
  // can be typed straight on.
  for (const SettingRule& rule : setting_rules())
    vary.append(vary.empty() ? "" : " ").append(rule.name).append("=");
  // Any other option's value is the user's to type: nothing is offered.
  std::string valued;
  for (const OptionRule& rule : option_rules()) {
    const std::string_view name = rule.name;
    // The names left out have arms of their own in the script. What stays is
    // --count|--seed|--jobs|--shard|--baseline|--targets|--budgets. A new option whose value can
    // be completed needs its name here and an arm below. Flags are left out because the word after
    // one is not its value.
    if (rule.value && name != "--csv" && name != "--svg" && name != "--html" &&
        name != "--improvements" && name != "--ioh" && name != "--figure" && name != "--panel" &&
        name != "--vary")
      valued.append(valued.empty() ? "" : "|").append(name);
  }
  // The '|' needs no test for an empty string, as the loop above has already put --count in.
  for (const SettingRule& rule : setting_rules())
    if (rule.value) valued += "|" + setting_option(rule);
  // The script decides in order: the first word is a command; after an option that takes a value,
  // the word is that value; otherwise the command's options are offered, or files for report when
  // the word has no leading '-'. The previous word must be looked at before the command, or option
  // names would be offered as values. The sizes page, column and slide are typed here and in
  // figure_help(), so a new one goes into both.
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

}  // namespace ga_ik::lab
