/*
 * Joins per-run CSV files into one study and refuses rows that do not add up to one. Every file is
 * read into a shared Reading, whose groups of runs are then sorted by seed and checked against the
 * seeds the study should hold. Only after that are the runs moved out of the groups into the
 * study, placed by its kind. Files of improvements come last, since each improvement is matched to
 * a run already in its place. The first failure ends the work, and its message is handed up
 * unchanged.
 */
#include "lab/study/report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "lab/study/internal/report_reading.h"
#include "lab/study/tables.h"
#include "lab/text/text.h"

namespace ga_ik::lab {

using namespace internal;

namespace {

// The shortest row a command writes is longer than this: every row has
// some 27 fields.
constexpr std::uint64_t kRowBytesAtLeast = 32;

// The rows the files can hold at most; 0 where one's size is unknown.
std::uint64_t rows_room(const std::vector<std::string>& files) {
  // A single pipe or unreadable path makes the whole answer 0, since a sum without it would be no
  // upper bound. Headers are counted as if they were rows, which only raises the bound: 3200 bytes
  // give room for 100 rows.
  std::uint64_t bytes = 0;
  for (const std::string& path : files) {
    struct stat status {};
    const int got = path == "-" ? fstat(STDIN_FILENO, &status) : stat(path.c_str(), &status);
    if (got != 0 || !S_ISREG(status.st_mode)) return 0;
    bytes += static_cast<std::uint64_t>(status.st_size);
  }
  return bytes / kRowBytesAtLeast;
}

// Every group holds the same seeds, each once: those of the whole study, or
// with `partial`, those of every part present, each part whole.
Status check_seeds(Reading& reading, Study& study, bool partial) {
  for (Group& group : reading.groups) {
    // The rest relies on this order: the front and back are the least and greatest seeds,
    // first_run_from searches by halves, and equal seeds stand side by side.
    std::sort(group.runs.begin(), group.runs.end(),
              [](const SeededRun& a, const SeededRun& b) { return a.seed < b.seed; });
    // Held until the report ends: no room to spare beyond the rows (none
    // to give back where the study's count gave it).
    group.runs.shrink_to_fit();
  }
  // The first group is the measure for the others. read_runs refuses an empty list of groups
  // before this is reached.
  const std::vector<SeededRun>& first = reading.groups.front().runs;
  study.first_seed = first.front().seed;
  study.count = first.size();
  // The seeds the study holds, [from, to): from one first seed on, or of a
  // partial study, those of the parts present.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges{
      {first.front().seed, std::uint64_t{first.front().seed} + first.size()}};
  study.whole = {study.first_seed, study.count, 1};
  if (reading.whole && !reading.ranges) {
    // Slices say which study they are parts of: every part must be here,
    // or the table would be of fewer seeds than the study's, silently.
    const StudyWhole& whole_study = *reading.whole;
    // With the runs sorted, the two ends speak for all the seeds between them.
    if (first.front().seed < whole_study.first_seed ||
        first.back().seed >= whole_study.first_seed + whole_study.count)
      return Failure{"seed " +
                     whole(first.front().seed < whole_study.first_seed ? first.front().seed
                                                                       : first.back().seed) +
                     " lies outside its study's " + whole_study_text(whole_study)};
    std::vector<std::uint64_t> missing;
    std::string seeds;
    ranges.clear();
    for (std::uint64_t k = 1; k <= whole_study.parts; ++k) {
      const auto [from, to] = part_seeds(whole_study, k);
      // A study with more parts than seeds has empty parts, which are neither present nor missing:
      // 2 seeds in 4 parts leave parts 1 and 3 empty.
      if (from == to) continue;
      // One seed is enough to count a part as present. The walk over the ranges below then demands
      // the rest of it, so a part cut short is refused even with `partial`.
      const auto at = first_run_from(first, from);
      if (at != first.end() && at->seed < to) {
        ranges.push_back({from, to});
        continue;
      }
      missing.push_back(k);
      // The range is half open, so the last seed named is to - 1.
      seeds += (seeds.empty() ? "" : ", ") + whole(from) + "-" + whole(to - 1);
    }
    if (!missing.empty()) {
      std::string parts;
      for (std::size_t i = 0; i < missing.size(); ++i)
        parts += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + whole(missing[i]);
      const std::string lacking = std::string(missing.size() == 1 ? "part " : "parts ") + parts +
                                  " of " + whole(whole_study.parts) + " missing: seeds " + seeds;
      if (!partial)
        return Failure{lacking + "; report joins a study only when it is whole, or with --partial"};
      study.partial = lacking;
      study.count = 0;
      // Seeds 1 to 10 in 4 parts are cut as 1-2, 3-5, 6-7 and 8-10; without part 2 the count is 2
      // + 2 + 3 = 7. The ranges are not empty here, as the first group's seeds lie within the
      // study and so in some part.
      for (const auto& [from, to] : ranges) study.count += to - from;
      study.first_seed = static_cast<unsigned long>(ranges.front().first);
      study.whole = whole_study;  // its rows stay those of a part
    } else {
      study.first_seed = whole_study.first_seed;
      study.count = whole_study.count;
      // All parts are here, so the joined study counts as one part, not as the slices it came
      // from.
      study.whole = {study.first_seed, study.count, 1};
    }
  }
  for (const Group& group : reading.groups) {
    const std::string name = group.key.empty() ? std::string("the study")
                             : reading.kind == StudyKind::sweep
                                 ? reading.vary + " " + quoted(group.key)
                                 : quoted(group.key);
    // Looked for before the walk below, which would report a repeated seed as one the others lack.
    for (std::size_t i = 1; i < group.runs.size(); ++i)
      if (group.runs[i].seed == group.runs[i - 1].seed)
        return Failure{"seed " + whole(group.runs[i].seed) + " twice in " + name};
    // i runs on through all the ranges, in step with the seeds expected. Seeds 1, 2, 4 give the
    // range 1 to 3 where the rows name no whole study; at seed 3 the walk meets 4 and reports 3 as
    // lacking. This finds gaps in the first group too.
    std::size_t i = 0;
    for (const auto& [from, to] : ranges)
      for (std::uint64_t seed = from; seed < to; ++seed, ++i)
        if (i >= group.runs.size() || group.runs[i].seed > seed)
          return Failure{name + " lacks seed " + whole(seed) +
                         ": the rows are not the seeds of one command"};
        else if (group.runs[i].seed < seed)
          return Failure{name + " holds seed " + whole(group.runs[i].seed) +
                         ", which the others lack: the rows are not the seeds of one command"};
    if (group.runs.size() > i)
      return Failure{name + " holds seed " + whole(group.runs[i].seed) +
                     ", past the study's seeds: the rows are not the seeds of one command"};
  }
  return done();
}

Result<Study> read_runs(Reading& reading, const std::vector<std::string>& files,
                        const std::optional<std::string>& baseline, bool partial) {
  if (std::count(files.begin(), files.end(), "-") > 1)
    return Failure{"standard input (-) is given twice: it can be read once"};
  // Set before any file is read, because groups take their room from it as their first rows come
  // in.
  reading.room = rows_room(files);
  for (const std::string& path : files)
    if (Status read = read_file(reading, path); !read) return Failure{read.error()};
  if (reading.groups.empty())
    return Failure{files.size() == 1 ? named(files.front()) + " holds only its header: no runs"
                                     : "the files hold only their headers: no runs"};
  Study study;
  // Must come before the runs are moved out of the groups below.
  if (Status seeds = check_seeds(reading, study, partial); !seeds) return Failure{seeds.error()};
  study.kind = *reading.kind;
  study.settings = reading.groups.front().settings;
  if (study.kind == StudyKind::sweep) {
    study.vary = reading.vary;
    for (Group& group : reading.groups)
      study.values.push_back({group.key, group.settings, std::move(group.runs)});
    if (baseline) {
      // The baseline is applied to a copy of the first value's settings and compared as settings,
      // not as the label's text. A baseline given here takes precedence over the rows' own marks.
      LabSettings named = study.settings;
      const SettingRule* rule = find_setting(study.vary);
      if (!apply_setting(*rule, *baseline, named))
        return Failure{"--baseline " + quoted(*baseline) + " is no value of " + study.vary};
      const auto at = std::find_if(study.values.begin(), study.values.end(),
                                   [&](const SweepRuns& v) { return v.settings == named; });
      if (at == study.values.end())
        return Failure{"--baseline " + quoted(*baseline) + " is not one of the values"};
      study.baseline = static_cast<std::size_t>(at - study.values.begin());
    } else if (reading.marks_baseline) {
      std::size_t marked = 0;
      for (std::size_t v = 0; v < study.values.size(); ++v)
        if (reading.baseline_marks[study.values[v].label]) {
          study.baseline = v;
          ++marked;
        }
      // None marked, or more than one, is refused, so the index set in the loop stands only when
      // it is the single one.
      if (marked != 1)
        return Failure{"the rows mark " + whole(marked) +
                       " values as the baseline, where a sweep has one"};
    }
    return study;
  }
  if (study.kind == StudyKind::compare) {
    for (Group& group : reading.groups)
      (group.key == "ga" ? study.runs : study.random) = std::move(group.runs);
    // A search without rows has no group, so its runs are still empty here.
    if (study.runs.empty() || study.random.empty())
      return Failure{"compare's rows of both searches are needed, ga and random"};
    return study;
  }
  study.runs = std::move(reading.groups.front().runs);
  return study;
}

}  // namespace

Result<Study> read_study(const std::vector<std::string>& files,
                         const std::optional<std::string>& baseline,
                         const std::vector<double>& targets,
                         const std::vector<std::uint64_t>& budgets, bool partial, bool keep) {
  Reading reading;
  Result<Study> study = read_runs(reading, files, baseline, partial);
  Status climbed = study ? done() : Failure{study.error()};
  // Waiting until all runs are read lets the files come in any order. Without improvements, the
  // targets, budgets and `keep` have no effect.
  if (climbed && !reading.improvements.empty())
    climbed = climb(reading, study.value(), targets, budgets, keep);
  if (!climbed) return Failure{climbed.error()};
  return study;
}

}  // namespace ga_ik::lab
