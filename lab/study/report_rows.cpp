// The per-run rows report reads, each checked as a row some command writes.
#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "lab/study/internal/report_reading.h"
#include "lab/study/tables.h"
#include "lab/text/text.h"

namespace ga_ik::lab::internal {

namespace {

// A row's angle back as its gene number: a multiple of 1/128 in range.
bool read_steps(std::string_view text, std::uint16_t& steps) {
  double angle = 0;
  if (!read_real(text, angle)) return false;
  const double scaled = angle * kGeneScale;
  if (scaled < 0 || scaled > kLargestValidNumber || scaled != std::floor(scaled)) return false;
  steps = static_cast<std::uint16_t>(scaled);
  return true;
}

// The counts of a row (evaluations, distinct, draws) and its time; no run
// scores more distinct chromosomes than there are.
bool read_counts(const Fields& f, std::size_t first, SeededRun& run) {
  std::uint64_t distinct = 0;
  if (!read_whole(f[first + 3], run.evaluations) || !read_whole(f[first + 4], distinct) ||
      distinct > kValidChromosomes || !read_whole(f[first + 5], run.draws) ||
      !read_real(f[first + 6], run.seconds))
    return false;
  run.distinct = static_cast<std::uint32_t>(distinct);
  return true;
}

// The best pair of a row: its angles, fitness and elbow. The fitness is a
// float the run computed, so it is one: a double beyond float's range is no
// fitness (it would come back as infinity).
bool read_best(const Fields& f, std::size_t first, SeededRun& run) {
  double fitness = 0;
  if (!read_steps(f[first + 7], run.best.first) || !read_steps(f[first + 8], run.best.second) ||
      !read_real(f[first + 9], fitness) || std::abs(fitness) > static_cast<double>(FLT_MAX))
    return false;
  run.best.fitness = static_cast<float>(fitness);
  const std::string branch =
      elbow_branch(static_cast<double>(angle_of(run.best.second))) == 0 ? "plus" : "minus";
  return f[first + 10] == branch;
}

// Whether a generation of these settings can be left with fewer than two
// members owning slots, and so stick. With N >= 3 members every selection
// probability is at most 1 / (N - 1), so the N - 1 members other than any
// one hold at least (N - 2) / (N - 1) of the probability; were none of them
// an owner, each would hold less than 1 / W, together less than (N - 1) /
// W. Fewer than two owners so needs W < (N - 1)^2 / (N - 2).
bool can_stick(const LabSettings& settings) {
  const std::uint64_t n = settings.population, w = settings.slots;
  return n < 3 || w * (n - 2) < (n - 1) * (n - 1);
}

// The longest time a row may give for one run: some thirty years.
constexpr double kMostSeconds = 1e9;

// Whether a run's fields hold together as the search with these settings
// makes them; why not, if they do not.
std::optional<std::string> impossible_run(const SeededRun& run, Search search,
                                          const LabSettings& settings) {
  const double fitness = static_cast<double>(run.best.fitness);
  if (fitness < 0) return "a negative fitness";
  if (!(run.seconds >= 0 && run.seconds <= kMostSeconds))
    return "a time that is negative or over " + general(kMostSeconds) + " s";
  if (run.solved != reaches_target(run.best.fitness, settings.stop))
    return run.solved ? "solved with a fitness above the stop distance"
                      : "unsolved with a fitness at or below the stop distance";
  if (run.distinct < 1 || run.distinct > run.evaluations)
    return "distinct evaluations that are not from 1 to the evaluations";
  // Every evaluation scores a chromosome of twenty bits, each a draw.
  if (run.draws / 20 < run.evaluations) return "fewer rand draws than its evaluations take";
  if (search == Search::random) {
    const std::uint64_t budget = random_search_budget(settings);
    if (run.evaluations < 1 || run.evaluations > budget) return "evaluations past the budget";
    if (!run.solved && run.evaluations != budget) return "unsolved before its budget";
    return std::nullopt;
  }
  // Scoring's fitness of the pair, from the turns' table: reach_error's bits.
  const Chromosome pair{encode_angle(angle_of(run.best.first)),
                        encode_angle(angle_of(run.best.second)), 0.0f, 0.0f};
  if (run.best.fitness != chromosome_fitness(pair, settings.arm))
    return "a fitness that its angles do not give for its arm and target";
  const std::uint64_t budget = unsolved_evaluations(settings);
  if (run.generations > settings.max_generations || run.evaluations > budget)
    return "generations or evaluations past the budget";
  if (run.stuck && !can_stick(settings))
    return "unsolved before its budget, under settings whose wheel always has two owners";
  // A run unsolved before its budget ended stuck: a generation in which
  // fewer than two members owned slots of the wheel.
  if (run.stuck && run.generations >= settings.max_generations) return "unsolved before its budget";
  // A run that ends on the fresh start after its restart-th generation
  // (solved by it, out of evaluations for the next generation, or stuck in
  // it) made a population's evaluations more than its generations alone
  // say; a run out of generations ends before any fresh start.
  const std::uint64_t made =
      evaluations_after(run.generations, settings.restart, settings.population);
  const bool ended_fresh = settings.restart > 0 && run.generations > 0 &&
                           run.generations % settings.restart == 0 &&
                           run.generations < settings.max_generations;
  if (run.evaluations != made && !(ended_fresh && run.evaluations == made + settings.population))
    return "evaluations that its generations and restarts do not make";
  return std::nullopt;
}

// The run of a row's fields from first on (seed ... branch).
bool read_run(const Fields& f, std::size_t first, Search search, SeededRun& run) {
  std::uint64_t seed = 0, generations = 0;
  const std::string_view solved = f[first + 1];
  if (!read_whole(f[first], seed) || seed > UINT32_MAX || (solved != "0" && solved != "1"))
    return false;
  const bool counted = search == Search::genetic
                           ? read_whole(f[first + 2], generations) && generations <= INT32_MAX
                           : f[first + 2].empty();
  if (!counted || !read_counts(f, first, run) || !read_best(f, first, run)) return false;
  run.seed = static_cast<unsigned>(seed);
  run.generations = static_cast<int>(generations);
  run.solved = solved == "1";
  return true;
}

// The settings whose columns came last, after the others, in order (the
// table's later rows): files of earlier versions of the lab end before
// them, and their runs had the defaults.
const std::vector<const SettingRule*>& later_settings() {
  static const std::vector<const SettingRule*> later = [] {
    std::vector<const SettingRule*> rules;
    for (const SettingRule& rule : setting_rules()) {
      assert(rule.later || rules.empty());  // the later rows stand last
      if (rule.later) rules.push_back(&rule);
    }
    return rules;
  }();
  return later;
}

// The whole study's columns came in when the later settings ended with
// this one's: a file that has them lacks at most the later settings after
// it, which came after them.
constexpr std::string_view kLastBeforeStudyColumns = "slots";
std::size_t later_than_study_columns() {
  static const std::size_t after = [] {
    const std::vector<const SettingRule*>& later = later_settings();
    std::size_t k = 0;
    while (k < later.size() && later[k]->name != kLastBeforeStudyColumns) ++k;
    assert(k < later.size());
    return later.size() - 1 - k;
  }();
  return after;
}

// Whether a setting's column is one of the last `lacking` later ones.
bool lacks(std::string_view setting, std::size_t lacking) {
  const std::vector<const SettingRule*>& later = later_settings();
  for (std::size_t k = later.size() - lacking; k < later.size(); ++k)
    if (later[k]->name == setting) return true;
  return false;
}

// The settings of a row's last columns, as the settings table reads them;
// earlier: how many of the later settings the row's file has no column for.
bool read_settings(const Fields& f, std::size_t first, std::size_t earlier, LabSettings& settings) {
  std::size_t at = first;
  for (const SettingRule& rule : setting_rules()) {
    if (!rule.columns || lacks(rule.name, earlier)) continue;
    const std::size_t width = static_cast<std::size_t>(std::count(
                                  rule.columns, rule.columns + std::strlen(rule.columns), ',')) +
                              1;
    if (at + width > f.size()) return false;
    std::string text(f[at]);
    for (std::size_t k = 1; k < width; ++k) (text += ',') += f[at + k];
    if (!rule.parse(text, settings)) return false;
    at += width;
  }
  return at == f.size();
}

// The heads of the commands' rows report reads: the columns before a run's
// own, and whether they mark a sweep's baseline (files of earlier versions
// of the lab do not: their baseline is the first value, or --baseline).
struct Head {
  StudyKind kind;
  const char* command;
  const char* lead;
  bool marks_baseline;
};

constexpr Head kHeads[] = {{StudyKind::runs, "runs", "", false},
                           {StudyKind::compare, "compare", "search,", false},
                           {StudyKind::sweep, "sweep", kSweepLead, true},
                           {StudyKind::sweep, "sweep", "setting,value,", false}};

// A head's line, without its line end.
const std::string& head_line(const Head& head) {
  static const std::array<std::string, std::size(kHeads)> lines = [] {
    std::array<std::string, std::size(kHeads)> made;
    for (std::size_t i = 0; i < std::size(kHeads); ++i) {
      made[i] = run_csv_header(kHeads[i].lead);
      made[i].pop_back();  // the line end
    }
    return made;
  }();
  return lines[static_cast<std::size_t>(&head - kHeads)];
}

// What is wrong with a line that is no command's head: its first column
// that differs from the head it is nearest to.
std::string unknown_columns(const std::string& line, const Place& place) {
  const std::vector<std::string> given = fields_of(line);
  const Head* nearest = nullptr;
  std::vector<std::string> wanted;
  std::size_t same = 0;
  for (const Head& head : kHeads) {
    const std::vector<std::string> columns = fields_of(head_line(head));
    std::size_t n = 0;
    while (n < given.size() && n < columns.size() && given[n] == columns[n]) ++n;
    if (nearest && n <= same) continue;
    nearest = &head;
    wanted = columns;
    same = n;
  }
  const std::string theirs = std::string("the rows of ") + nearest->command;
  const std::string why = same < given.size() && same < wanted.size()
                              ? "column " + whole(same + 1) + " is " + quoted(given[same]) +
                                    " where " + theirs + " have " + quoted(wanted[same])
                          : same < wanted.size() ? "the columns end before " + quoted(wanted[same])
                                                 : "more columns than " + theirs + " have";
  return place.at() + ": unknown columns: " + why;
}

// Whether a line is a head's line as this version writes it, or as
// earlier ones did, without the later columns or the whole study's.
bool heads(const Head& head, const std::string& line, std::size_t& earlier, bool& studied) {
  // A row never begins with a head's first column: most lines end here.
  const std::string& whole_head = head_line(head);
  const std::size_t first = whole_head.find(',') + 1;
  earlier = 0;
  studied = false;
  if (line.compare(0, first, whole_head, 0, first) != 0) return false;
  const std::size_t study = std::strlen(kStudyColumns);
  std::string full = whole_head;
  full.resize(full.size() - study);
  std::string given = line;
  studied = given.ends_with(kStudyColumns);
  if (studied) given.resize(given.size() - study);
  const std::vector<const SettingRule*>& later = later_settings();
  for (earlier = 0; earlier <= later.size(); ++earlier) {
    if (given == full) return !studied || earlier <= later_than_study_columns();
    if (earlier == later.size()) break;
    const std::string column = "," + std::string(later[later.size() - 1 - earlier]->columns);
    if (!full.ends_with(column)) break;
    full.resize(full.size() - column.size());
  }
  earlier = 0;
  return false;
}

Status read_header(Reading& reading, const std::string& line, const Place& place) {
  for (const Head& head : kHeads) {
    std::size_t earlier = 0;
    bool studied = false;
    if (!heads(head, line, earlier, studied)) continue;
    if (reading.kind && reading.kind != head.kind)
      return Failure{place.at() + ": the rows of " + head.command + " after those of " +
                     command_of(*reading.kind) + ": the files hold one command's rows"};
    if (reading.kind && reading.marks_baseline != head.marks_baseline)
      return Failure{place.at() + ": sweep's rows with and without their baseline column"};
    reading.kind = head.kind;
    reading.marks_baseline = head.marks_baseline;
    reading.columns = fields_of(line).size();
    reading.earlier = earlier;
    reading.earlier_settings.reset();  // the same fields may mean other settings now
    reading.studied = studied;
    return done();
  }
  return Failure{unknown_columns(line, place)};
}

// Whether a sweep row's value is its own setting, of the sweep's setting.
bool own_value(Reading& reading, std::string_view setting, std::string_view value,
               const LabSettings& settings) {
  if (reading.vary.empty()) reading.vary = setting;
  const SettingRule* rule = find_setting(setting);
  LabSettings named = settings;
  return setting == reading.vary && rule && apply_setting(*rule, value, named) && named == settings;
}

// Files a run in its group, which every row of shares its settings.
Status file_run(Reading& reading, const std::string& key, const LabSettings& settings,
                const SeededRun& run, const Place& place) {
  auto group = std::find_if(reading.groups.begin(), reading.groups.end(),
                            [&](const Group& g) { return g.key == key; });
  if (group == reading.groups.end()) {
    reading.groups.push_back({key, settings, {}});
    group = reading.groups.end() - 1;
    // Its room taken once, where growing would leave up to as much again
    // unused, and cutting that back would hold both copies at once.
    if (reading.whole)
      group->runs.reserve(
          static_cast<std::size_t>(std::min<std::uint64_t>(reading.whole->count, reading.room)));
  } else if (!(group->settings == settings)) {
    return Failure{place.at() + ": settings that differ from the earlier rows of " +
                   (key.empty() ? std::string("the study") : quoted(key))};
  }
  group->runs.push_back(run);
  return done();
}

// The whole study of a row's last three columns.
bool read_whole_study(const Fields& f, StudyWhole& whole) {
  const std::size_t n = f.size();
  std::uint64_t first = 0, count = 0, parts = 0;
  if (n < 3 || !read_whole(f[n - 3], first) || !read_whole(f[n - 2], count) ||
      !read_whole(f[n - 1], parts) || first > UINT32_MAX || count < 1 ||
      first + count - 1 > UINT32_MAX || parts < 1 || parts > count)
    return false;
  whole = {static_cast<unsigned long>(first), static_cast<unsigned long>(count), parts};
  return true;
}

// The settings of the row in reading.fields from its field first on: those
// of the row before when its fields are the same (as nearly all are).
// The fields from first on as the one piece of the line they stand in,
// commas between; empty where they are not (a quoted field is a string of
// its own).
std::string_view settings_piece(const Fields& f, std::size_t first) {
  if (first >= f.size()) return {};
  const char* const from = f[first].data();
  const char* const to = f.back().data() + f.back().size();
  std::size_t length = f.size() - first - 1;
  for (std::size_t k = first; k < f.size(); ++k) length += f[k].size();
  if (to < from || static_cast<std::size_t>(to - from) != length) return {};
  for (std::size_t k = first + 1; k < f.size(); ++k)
    if (f[k].data() != f[k - 1].data() + f[k - 1].size() + 1) return {};
  return {from, length};
}

bool row_settings(Reading& reading, std::size_t first, LabSettings& settings) {
  const Fields& f = reading.fields;
  // The settings of most rows are the row before's: one comparison of the
  // piece of the line they stand in says so.
  const std::string_view piece = settings_piece(f, first);
  if (reading.earlier_settings &&
      (piece.empty() ? std::equal(f.begin() + static_cast<long>(first), f.end(),
                                  reading.settings_fields.begin(), reading.settings_fields.end())
                     : piece == reading.settings_text)) {
    settings = *reading.earlier_settings;
    return true;
  }
  reading.earlier_settings.reset();
  if (!read_settings(f, first, reading.earlier, settings)) return false;
  reading.settings_fields.assign(f.begin() + static_cast<long>(first), f.end());
  reading.settings_text = piece.empty() ? std::string() : std::string(piece);
  reading.earlier_settings = settings;
  return true;
}

Status read_row(Reading& reading, const std::string& line, const Place& place) {
  Fields& f = reading.fields;
  split_fields(line, f, reading.unquoted);
  StudyWhole study;
  if (reading.studied && f.size() == reading.columns) {
    if (!read_whole_study(f, study)) return Failure{place.at() + ": a broken row"};
    f.resize(f.size() - 3);
    if (reading.whole && !(*reading.whole == study)) {
      if (study.parts > 1 || reading.whole->parts > 1)
        return Failure{place.at() + ": a row of another study (" + whole_study_text(study) +
                       ") beside those of " + whole_study_text(*reading.whole)};
      reading.ranges = true;
    }
    reading.whole = study;
  }
  const std::size_t lead = reading.kind == StudyKind::sweep     ? (reading.marks_baseline ? 3 : 2)
                           : reading.kind == StudyKind::compare ? 1
                                                                : 0;
  const std::size_t expected = reading.columns - (reading.studied ? 3 : 0);
  SeededRun run{};
  LabSettings settings;
  const Search search =
      reading.kind != StudyKind::compare || f[0] == "ga" ? Search::genetic : Search::random;
  if (f.size() != expected ||
      (reading.kind == StudyKind::compare && f[0] != "ga" && f[0] != "random") ||
      !read_run(f, lead, search, run) || !row_settings(reading, lead + 11, settings) ||
      (reading.marks_baseline && f[2] != "0" && f[2] != "1"))
    return Failure{place.at() + ": a broken row"};
  const std::string key(reading.kind == StudyKind::sweep     ? f[1]
                        : reading.kind == StudyKind::compare ? f[0]
                                                             : std::string_view());
  if (reading.marks_baseline) {
    const auto [mark, first] = reading.baseline_marks.emplace(key, f[2] == "1");
    if (mark->second != (f[2] == "1"))
      return Failure{place.at() + ": a baseline mark that differs from the earlier rows of " +
                     reading.vary + " " + quoted(key)};
  }
  if (reading.kind == StudyKind::sweep && !own_value(reading, f[0], key, settings))
    return Failure{place.at() + ": a sweep value that is not the row's own setting"};
  // Only a stuck run of the genetic algorithm ends unsolved before its
  // budget; the row says so by that alone.
  run.stuck =
      search == Search::genetic && !run.solved && run.evaluations < unsolved_evaluations(settings);
  // Settings that differ from the other rows' say more than what they make
  // of this row, so they are looked at first.
  if (Status filed = file_run(reading, key, settings, run, place); !filed) return filed;
  if (const std::optional<std::string> why = impossible_run(run, search, settings))
    return Failure{place.at() + ": a row no run makes: " + *why};
  return done();
}

// Whether a line is the head of some command's rows.
bool is_header(const std::string& line) {
  std::size_t earlier = 0;
  bool studied = false;
  for (const Head& head : kHeads)
    if (heads(head, line, earlier, studied)) return true;
  return false;
}

// The lines of a per-run file after its first, line.
Status read_lines(Reading& reading, LineReader& in, const std::string& path, std::string line) {
  for (unsigned long number = 1;; ++number) {
    const Place place{path, number};
    if (number > 1) {
      Result<LineRead> read = read_line(in, line, place);
      if (!read) return Failure{read.error()};
      if (read.value() == LineRead::end) return done();
    }
    // A head again, of slices joined whole; of another command, refused.
    const Status status = number == 1 || is_header(line) ? read_header(reading, line, place)
                                                         : read_row(reading, line, place);
    if (!status) return status;
  }
}

}  // namespace

Status read_file(Reading& reading, const std::string& path) {
  std::FILE* file = open_file(path);
  if (!file) return Failure{"cannot read " + quoted(path) + ": " + std::strerror(errno)};
  auto in = std::make_shared<LineReader>(LineReader{file});
  std::string line;
  Result<LineRead> first = read_line(*in, line, {path, 1});
  Status status = done();
  if (!first) {
    status = Failure{first.error()};
  } else if (first.value() == LineRead::end) {
    status = Failure{named(path) + " is empty: no rows to report"};
  } else if (improvements_head(line)) {
    reading.improvements.push_back({path, file == stdin ? in : nullptr, improvements_head(line)});
    if (file == stdin) return done();
  } else {
    status = read_lines(reading, *in, path, line);
  }
  if (file != stdin) std::fclose(file);
  return status;
}

constexpr ImprovementsHead kImprovementsHeads[] = {
    {StudyKind::runs, ""}, {StudyKind::compare, "search,"}, {StudyKind::sweep, "setting,value,"}};

const ImprovementsHead* improvements_head(const std::string& line) {
  static const std::array<std::string, std::size(kImprovementsHeads)> lines = [] {
    std::array<std::string, std::size(kImprovementsHeads)> made;
    for (std::size_t i = 0; i < made.size(); ++i) {
      made[i] = improvements_csv_header(kImprovementsHeads[i].lead);
      made[i].pop_back();  // the line end
    }
    return made;
  }();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (line == lines[i]) return &kImprovementsHeads[i];
  return nullptr;
}

const char* command_of(StudyKind kind) {
  for (const Head& head : kHeads)
    if (head.kind == kind) return head.command;
  return "";
}

std::string whole_study_text(const StudyWhole& study) {
  return "seeds " + whole(study.first_seed) + " to " + whole(study.first_seed + study.count - 1) +
         " in " + whole(study.parts) + (study.parts == 1 ? " part" : " parts");
}

std::pair<std::uint64_t, std::uint64_t> part_seeds(const StudyWhole& study, std::uint64_t k) {
  return {study.first_seed + (k - 1) * study.count / study.parts,
          study.first_seed + k * study.count / study.parts};
}

}  // namespace ga_ik::lab::internal
