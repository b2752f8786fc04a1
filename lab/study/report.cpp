#include "lab/study/report.h"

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

#include "lab/study/tables.h"
#include "lab/text/text.h"

namespace ga_ik::lab {

namespace {

// The fields of one CSV line, double quotes honoured, as views into the
// line, or where a field was quoted into `unquoted`, which holds them: the
// rows read one after another make no string a field.
using Fields = std::vector<std::string_view>;
void split_fields(const std::string& line, Fields& fields, std::vector<std::string>& unquoted) {
  fields.clear();
  // Most lines hold no quote: cut them at their commas whole.
  if (std::memchr(line.data(), '"', line.size()) == nullptr) {
    const char* at = line.data();
    const char* const end = at + line.size();
    for (;;) {
      const auto* comma =
          static_cast<const char*>(std::memchr(at, ',', static_cast<std::size_t>(end - at)));
      const char* const stop = comma ? comma : end;
      fields.emplace_back(at, static_cast<std::size_t>(stop - at));
      if (!comma) return;
      at = comma + 1;
    }
  }
  unquoted.assign(1, std::string());
  bool quoted_field = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      if (quoted_field && i + 1 < line.size() && line[i + 1] == '"') {
        unquoted.back() += '"';
        ++i;
      } else {
        quoted_field = !quoted_field;
      }
    } else if (c == ',' && !quoted_field) {
      unquoted.emplace_back();
    } else {
      unquoted.back() += c;
    }
  }
  for (const std::string& field : unquoted) fields.emplace_back(field);
}

std::vector<std::string> fields_of(const std::string& line) {
  Fields views;
  std::vector<std::string> unquoted;
  split_fields(line, views, unquoted);
  return {views.begin(), views.end()};
}

// A file as messages name it.
std::string named(const std::string& file) {
  return file == "-" ? std::string("standard input") : quoted(file);
}

// Where a row came from, for messages.
struct Place {
  const std::string& file;
  unsigned long line;
  std::string at() const { return named(file) + " line " + whole(line); }
};

// One group of rows: a search of compare, a value of a sweep, or all of runs.
struct Group {
  std::string key;  // "ga", "random", a sweep value, or "" for runs
  LabSettings settings;
  std::vector<SeededRun> runs;
};

struct ImprovementsHead;

// A file read a block at a time, and where its next line starts.
struct LineReader {
  std::FILE* file;
  std::vector<char> block = std::vector<char>(1 << 16);
  std::size_t begin = 0, end = 0;
  bool ended = false;  // the last block has been read
};

// What the rows hold so far.
struct Reading {
  std::optional<StudyKind> kind;               // once a header is read
  bool marks_baseline = false;                 // a sweep's rows say which value is the baseline
  std::map<std::string, bool> baseline_marks;  // each value's, as its rows say
  std::string vary;
  std::size_t columns = 0;          // of the header read last, split once for its rows
  std::size_t earlier = 0;          // the later settings the header lacks, the last ones
  bool studied = false;             // the rows end with the whole study's columns
  std::optional<StudyWhole> whole;  // as the first such row says it
  // The rows are of whole studies of seeds one after another (commands run
  // on ranges of seeds, as GNU parallel's), not parts of one.
  bool ranges = false;
  std::vector<Group> groups;  // in order of first appearance
  // The fields of the row read last, and the settings its last ones gave.
  std::vector<std::string_view> fields;
  std::vector<std::string> unquoted, settings_fields;
  std::optional<LabSettings> earlier_settings;
  // Files of improvements, read once the runs are: by name, or standard
  // input held open after its head.
  struct Later {
    std::string path;
    std::shared_ptr<LineReader> open;  // standard input, after its head
    const ImprovementsHead* head;
  };
  std::vector<Later> improvements;
};

// The heads of the improvements' files, by the command whose runs they
// belong to.
struct ImprovementsHead {
  StudyKind kind;
  const char* lead;
};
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

// A row's angle back as its gene number: a multiple of 1/128 in range.
bool read_steps(std::string_view text, std::uint16_t& steps) {
  double angle = 0;
  if (!read_real(text, angle)) return false;
  const double scaled = angle * kGeneScale;
  if (scaled < 0 || scaled > kLargestValidNumber || scaled != std::floor(scaled)) return false;
  steps = static_cast<std::uint16_t>(scaled);
  return true;
}

// The run of a row's fields from first on (seed ... branch).
// The counts of a row (evaluations, distinct, draws) and its time.
bool read_counts(const Fields& f, std::size_t first, SeededRun& run) {
  return read_whole(f[first + 3], run.evaluations) && read_whole(f[first + 4], run.distinct) &&
         read_whole(f[first + 5], run.draws) && read_real(f[first + 6], run.seconds);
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

const char* command_of(StudyKind kind) {
  for (const Head& head : kHeads)
    if (head.kind == kind) return head.command;
  return "";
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
    // The whole study's columns came after every later setting's.
    if (given == full) return !studied || earlier == 0;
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
  } else if (!(group->settings == settings)) {
    return Failure{place.at() + ": settings that differ from the earlier rows of " +
                   (key.empty() ? std::string("the study") : quoted(key))};
  }
  group->runs.push_back(run);
  return done();
}

// "seeds 1 to 14000 in 10 parts".
std::string whole_study_text(const StudyWhole& study) {
  return "seeds " + whole(study.first_seed) + " to " + whole(study.first_seed + study.count - 1) +
         " in " + whole(study.parts) + (study.parts == 1 ? " part" : " parts");
}

// The seeds of part k (1-based) of a whole study, as --shard cuts them:
// from first + (k - 1) count / N to first + k count / N, the last not in it.
std::pair<std::uint64_t, std::uint64_t> part_seeds(const StudyWhole& study, std::uint64_t k) {
  return {study.first_seed + (k - 1) * study.count / study.parts,
          study.first_seed + k * study.count / study.parts};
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
bool row_settings(Reading& reading, std::size_t first, LabSettings& settings) {
  const Fields& f = reading.fields;
  if (reading.earlier_settings &&
      std::equal(f.begin() + static_cast<long>(first), f.end(), reading.settings_fields.begin(),
                 reading.settings_fields.end())) {
    settings = *reading.earlier_settings;
    return true;
  }
  reading.earlier_settings.reset();
  if (!read_settings(f, first, reading.earlier, settings)) return false;
  reading.settings_fields.assign(f.begin() + static_cast<long>(first), f.end());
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

// One line of a file without its line end, as spreadsheets and Windows
// tools write them too: a "\r\n" end and a UTF-8 byte-order mark before
// the first line. Fails on a read error, a line longer than any row the
// lab writes, and a last line without its end.
enum class LineRead { line, end };
Result<LineRead> read_line(LineReader& in, std::string& line, const Place& place) {
  line.clear();
  for (;;) {
    if (in.begin == in.end) {
      if (in.ended) break;
      in.begin = 0;
      in.end = std::fread(in.block.data(), 1, in.block.size(), in.file);
      if (in.end < in.block.size()) {
        if (std::ferror(in.file))
          return Failure{"cannot read " + named(place.file) + ": " + std::strerror(errno)};
        in.ended = true;
      }
      if (in.end == 0) break;
    }
    const char* const from = in.block.data() + in.begin;
    const auto* const end = static_cast<const char*>(std::memchr(from, '\n', in.end - in.begin));
    const std::size_t taken = end ? static_cast<std::size_t>(end - from) : in.end - in.begin;
    if (line.size() + taken > kLongestRow)
      return Failure{place.at() + ": a line longer than " + whole(kLongestRow) +
                     " bytes, which no row is"};
    line.append(from, taken);
    in.begin += taken;
    if (end) {
      ++in.begin;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (place.line == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
      return LineRead::line;
    }
  }
  if (!line.empty()) return Failure{place.at() + ": a row without its line end"};
  return LineRead::end;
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

std::FILE* open_file(const std::string& path) {
  return path == "-" ? stdin : std::fopen(path.c_str(), "r");
}

// A per-run file is read at once; a file of improvements waits for the
// runs it belongs to.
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

// Where an improvement's row goes: its group's marks, and what the
// group's runs have had so far, to check each run against its row.
struct Climb {
  const std::vector<SeededRun>* runs;
  LadderMarks* marks;
  const LabSettings* settings;
  Search search;
  float most;  // the largest reach error of any pair of genes
  // Of each run's improvements read, the last: its evaluations (0: none
  // yet) and its best, the least among them.
  std::vector<std::uint64_t> last;
  std::vector<float> least;
  // Where the improvements are kept: each as it came and its run's place.
  bool keep = false;
  std::vector<Improvement> records;
  std::vector<std::uint32_t> record_runs;
};

// A climb's kept improvements run after run, each run's in the order read
// (which its checks made the order it made them).
KeptImprovements kept_in_order(Climb& climb) {
  KeptImprovements kept;
  const std::size_t runs = climb.runs->size();
  kept.starts.assign(runs + 1, 0);
  for (const std::uint32_t r : climb.record_runs) ++kept.starts[r + 1];
  for (std::size_t r = 0; r < runs; ++r) kept.starts[r + 1] += kept.starts[r];
  std::vector<std::size_t> next(kept.starts.begin(), kept.starts.end() - 1);
  kept.records.resize(climb.records.size());
  for (std::size_t i = 0; i < climb.records.size(); ++i)
    kept.records[next[climb.record_runs[i]]++] = climb.records[i];
  climb.records = {};
  climb.record_runs = {};
  return kept;
}

// Why an improvement is one no run of the climb makes after those read
// before it, if it is: a run's records come in the order it made them,
// the first at its first population (its first evaluation for random
// search), each at whole populations, each lower than the one before, and
// one at or below the stop only where the run ended on it.
std::optional<std::string> impossible_improvement(const Climb& climb, std::size_t r,
                                                  const Improvement& improvement) {
  const SeededRun& run = (*climb.runs)[r];
  const std::uint64_t first = climb.search == Search::genetic ? climb.settings->population : 1;
  if (improvement.evaluations < 1 || improvement.evaluations > run.evaluations)
    return "an improvement past the evaluations of its run";
  if (climb.last[r] == 0 && improvement.evaluations != first)
    return "a first improvement after " + whole(improvement.evaluations) +
           " evaluations, not at the run's first " + (first == 1 ? "evaluation" : "population") +
           " (" + whole(first) + ")";
  if (climb.last[r] > 0 && improvement.evaluations == first)
    return "a second first improvement of its run: is a file given twice?";
  if (improvement.evaluations % first != 0)
    return "evaluations that are not whole populations of " + whole(first);
  if (climb.last[r] > 0 &&
      (improvement.evaluations <= climb.last[r] || !(improvement.best < climb.least[r])))
    return "an improvement that does not follow the one before it (the evaluations rise and the "
           "best so far falls)";
  if (improvement.best > climb.most)
    return "a best above every pair's reach error (at most " + exact(climb.most) + ")";
  if (reaches_target(improvement.best, climb.settings->stop) &&
      !(run.solved && improvement.evaluations == run.evaluations))
    return "a best at or below the stop distance before its run ended";
  return std::nullopt;
}

// The first of runs in seed order whose seed is at least seed.
std::vector<SeededRun>::const_iterator first_run_from(const std::vector<SeededRun>& runs,
                                                      std::uint64_t seed) {
  return std::lower_bound(
      runs.begin(), runs.end(), seed,
      [](const SeededRun& run, std::uint64_t wanted) { return run.seed < wanted; });
}

// Where the run of a seed stands among runs in seed order; their count
// where none has it. A whole study's seeds follow one another.
std::size_t run_of(const std::vector<SeededRun>& runs, std::uint64_t seed) {
  const std::uint64_t first = runs.front().seed;
  if (seed >= first && seed - first < std::uint64_t{runs.size()}) {
    const auto r = static_cast<std::size_t>(seed - first);
    if (runs[r].seed == seed) return r;
  }
  const auto at = first_run_from(runs, seed);
  return at != runs.end() && at->seed == seed ? static_cast<std::size_t>(at - runs.begin())
                                              : runs.size();
}

// f and unquoted: room for the row's fields.
Status read_improvement(const std::string& line, const ImprovementsHead& head, const Study& study,
                        std::map<std::string, Climb>& climbs, const Place& place, Fields& f,
                        std::vector<std::string>& unquoted) {
  split_fields(line, f, unquoted);
  const std::size_t lead = head.kind == StudyKind::sweep ? 2 : head.kind == StudyKind::compare;
  std::uint64_t seed = 0, evaluations = 0;
  double best = 0;
  if (f.size() != lead + 3 || !read_whole(f[lead], seed) || !read_whole(f[lead + 1], evaluations) ||
      !read_real(f[lead + 2], best) || !(best >= 0) || best > static_cast<double>(FLT_MAX) ||
      (head.kind == StudyKind::sweep && f[0] != study.vary))
    return Failure{place.at() + ": a broken row"};
  const std::string key(head.kind == StudyKind::runs ? std::string_view() : f[lead - 1]);
  const auto climb = climbs.find(key);
  const std::string of = key.empty() ? std::string() : " of " + quoted(key);
  const std::size_t r = climb == climbs.end() ? 0 : run_of(*climb->second.runs, seed);
  if (climb == climbs.end() || r == climb->second.runs->size())
    return Failure{place.at() + ": an improvement of seed " + whole(seed) + of +
                   ", which no per-run row holds"};
  const Improvement improvement{evaluations, static_cast<float>(best)};
  if (const std::optional<std::string> why = impossible_improvement(climb->second, r, improvement))
    return Failure{place.at() + ": seed " + whole(seed) + of + ": " + *why};
  mark_improvement(*climb->second.marks, study.ladders, r, improvement);
  climb->second.least[r] = improvement.best;
  climb->second.last[r] = improvement.evaluations;
  if (climb->second.keep) {
    climb->second.records.push_back(improvement);
    climb->second.record_runs.push_back(static_cast<std::uint32_t>(r));
  }
  return done();
}

Status read_improvements(const Reading::Later& later, Study& study,
                         std::map<std::string, Climb>& climbs) {
  Fields fields;
  std::vector<std::string> unquoted;
  std::shared_ptr<LineReader> in = later.open;
  if (!in) {
    std::FILE* file = open_file(later.path);
    if (!file) return Failure{"cannot read " + quoted(later.path) + ": " + std::strerror(errno)};
    in = std::make_shared<LineReader>(LineReader{file});
  }
  std::string line;
  const ImprovementsHead* head = later.head;
  Status status =
      head->kind == study.kind
          ? done()
          : Failure{named(later.path) + " holds improvements of " + command_of(head->kind) +
                    " beside the rows of " + command_of(study.kind)};
  for (unsigned long number = 1; status; ++number) {
    const Place place{later.path, later.open ? number + 1 : number};
    Result<LineRead> read = read_line(*in, line, place);
    if (!read) status = Failure{read.error()};
    if (!read || read.value() == LineRead::end) break;
    if (const ImprovementsHead* again = improvements_head(line)) {
      head = again;
      if (head->kind != study.kind)
        status = Failure{place.at() + ": improvements of " + command_of(head->kind) +
                         " beside the rows of " + command_of(study.kind)};
      continue;
    }
    status = read_improvement(line, *head, study, climbs, place, fields, unquoted);
  }
  if (in->file != stdin) std::fclose(in->file);
  return status;
}

// Every group holds the same seeds, each once: those of the whole study, or
// with `partial`, those of every part present, each part whole.
Status check_seeds(Reading& reading, Study& study, bool partial) {
  for (Group& group : reading.groups) {
    std::sort(group.runs.begin(), group.runs.end(),
              [](const SeededRun& a, const SeededRun& b) { return a.seed < b.seed; });
    // Held until the report ends: no room to spare beyond the rows.
    group.runs.shrink_to_fit();
  }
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
      if (from == to) continue;
      const auto at = first_run_from(first, from);
      if (at != first.end() && at->seed < to) {
        ranges.push_back({from, to});
        continue;
      }
      missing.push_back(k);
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
      for (const auto& [from, to] : ranges) study.count += to - from;
      study.first_seed = static_cast<unsigned long>(ranges.front().first);
      study.whole = whole_study;  // its rows stay those of a part
    } else {
      study.first_seed = whole_study.first_seed;
      study.count = whole_study.count;
      study.whole = {study.first_seed, study.count, 1};
    }
  }
  for (const Group& group : reading.groups) {
    const std::string name = group.key.empty() ? std::string("the study")
                             : reading.kind == StudyKind::sweep
                                 ? reading.vary + " " + quoted(group.key)
                                 : quoted(group.key);
    for (std::size_t i = 1; i < group.runs.size(); ++i)
      if (group.runs[i].seed == group.runs[i - 1].seed)
        return Failure{"seed " + whole(group.runs[i].seed) + " twice in " + name};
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

}  // namespace

namespace {

// The plan whose study the rows are, as far as the ladders ask.
StudyPlan plan_of(const Study& study, const std::vector<double>& targets,
                  const std::vector<std::uint64_t>& budgets) {
  StudyPlan plan;
  plan.kind = study.kind;
  plan.settings = study.settings;
  plan.vary = study.vary;
  for (const SweepRuns& value : study.values) plan.values.push_back({value.label, value.settings});
  plan.targets = targets;
  plan.budgets = budgets;
  return plan;
}

// Marks the study's runs on its ladders from the files of improvements.
Status climb(const Reading& reading, Study& study, const std::vector<double>& targets,
             const std::vector<std::uint64_t>& budgets, bool keep) {
  const StudyPlan plan = plan_of(study, targets, budgets);
  if (Status can = check_ladders(plan); !can) return can;
  study.ladders = study_ladders(plan);
  std::map<std::string, Climb> climbs;
  const auto add = [&](const std::string& key, const std::vector<SeededRun>& runs,
                       LadderMarks& marks, const LabSettings& settings, Search search) {
    marks = no_marks(study.ladders);
    start_runs(marks, runs.size());
    const std::vector<float>& errors = grid_errors(settings.arm);
    climbs[key] = {&runs,
                   &marks,
                   &settings,
                   search,
                   *std::max_element(errors.begin(), errors.end()),
                   std::vector<std::uint64_t>(runs.size(), 0),
                   std::vector<float>(runs.size(), INFINITY),
                   keep,
                   {},
                   {}};
  };
  if (study.kind == StudyKind::sweep) {
    for (SweepRuns& value : study.values)
      add(value.label, value.runs, value.marks, value.settings, Search::genetic);
  } else {
    add(study.kind == StudyKind::compare ? "ga" : "", study.runs, study.marks, study.settings,
        Search::genetic);
    if (study.kind == StudyKind::compare)
      add("random", study.random, study.random_marks, study.settings, Search::random);
  }
  for (const Reading::Later& later : reading.improvements)
    if (Status read = read_improvements(later, study, climbs); !read) return read;
  for (auto& [key, found] : climbs) {
    const std::string of = key.empty() ? std::string() : " of " + quoted(key);
    for (std::size_t r = 0; r < found.runs->size(); ++r) {
      const SeededRun& run = (*found.runs)[r];
      if (found.last[r] == 0)
        return Failure{"no improvement of seed " + whole(run.seed) + of +
                       " in the files of improvements"};
      // The row's fitness is the last population's best: the best so far
      // when the run solved, and never above it (a fresh start, or a
      // population without its elite, can lose the best so far).
      if (run.solved ? found.least[r] != run.best.fitness : found.least[r] > run.best.fitness)
        return Failure{"the improvements of seed " + whole(run.seed) + of + " end at " +
                       exact(found.least[r]) + " where its row's fitness is " +
                       exact(run.best.fitness)};
      end_run(*found.marks, study.ladders, r, run);
    }
  }
  if (keep) {
    if (study.kind == StudyKind::sweep) {
      for (const SweepRuns& value : study.values)
        study.kept.push_back(kept_in_order(climbs[value.label]));
    } else {
      study.kept.push_back(kept_in_order(climbs[study.kind == StudyKind::compare ? "ga" : ""]));
      if (study.kind == StudyKind::compare) study.kept.push_back(kept_in_order(climbs["random"]));
    }
  }
  study.climbed = true;
  return done();
}

Result<Study> read_runs(Reading& reading, const std::vector<std::string>& files,
                        const std::optional<std::string>& baseline, bool partial) {
  if (std::count(files.begin(), files.end(), "-") > 1)
    return Failure{"standard input (-) is given twice: it can be read once"};
  for (const std::string& path : files)
    if (Status read = read_file(reading, path); !read) return Failure{read.error()};
  if (reading.groups.empty())
    return Failure{files.size() == 1 ? named(files.front()) + " holds only its header: no runs"
                                     : "the files hold only their headers: no runs"};
  Study study;
  if (Status seeds = check_seeds(reading, study, partial); !seeds) return Failure{seeds.error()};
  study.kind = *reading.kind;
  study.settings = reading.groups.front().settings;
  if (study.kind == StudyKind::sweep) {
    study.vary = reading.vary;
    for (Group& group : reading.groups)
      study.values.push_back({group.key, group.settings, std::move(group.runs)});
    if (baseline) {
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
      if (marked != 1)
        return Failure{"the rows mark " + whole(marked) +
                       " values as the baseline, where a sweep has one"};
    }
    return study;
  }
  if (study.kind == StudyKind::compare) {
    for (Group& group : reading.groups)
      (group.key == "ga" ? study.runs : study.random) = std::move(group.runs);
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
  if (climbed && !reading.improvements.empty())
    climbed = climb(reading, study.value(), targets, budgets, keep);
  if (!climbed) return Failure{climbed.error()};
  return study;
}

}  // namespace ga_ik::lab
