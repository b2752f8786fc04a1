// The checks of a whole command line, once every option is read: the
// baseline, the count the machine holds, the panel asked for.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>

#include "lab/arguments/arguments.h"
#include "lab/arguments/internal/option_table.h"
#include "lab/machine/machine.h"
#include "lab/replay/record.h"
#include "lab/text/text.h"

namespace ga_ik::lab {

using namespace internal;

namespace {

// The sweep value --baseline names, as the settings it makes.
Status find_baseline(Parsed& parsed) {
  LabOptions& options = parsed.options;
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

}  // namespace

namespace internal {

Status finish(Parsed& parsed) {
  LabOptions& options = parsed.options;
  if (options.command == Command::report) {
    if (options.files.empty())
      return Failure{"report needs the CSV files to read, or - for standard input"};
    return check_panel(options);
  }
  if (options.command == Command::compare) options.study.kind = StudyKind::compare;
  if (options.command == Command::sweep) {
    options.study.kind = StudyKind::sweep;
    if (parsed.vary.empty()) return Failure{"sweep needs --vary NAME=V1,V2,..."};
    if (Status read = read_sweep(parsed.vary, parsed.given, options); !read) return read;
    if (Status found = find_baseline(parsed); !found) return found;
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

}  // namespace internal

}  // namespace ga_ik::lab
