#include "lab/study/report.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "lab/base/text.h"
#include "lab/study/tables.h"

namespace ga_ik::lab {

namespace {

// The fields of one CSV line, double quotes honoured.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted_field = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      if (quoted_field && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted_field = !quoted_field;
      }
    } else if (c == ',' && !quoted_field) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Where a row came from, for messages.
struct Place {
  const std::string& file;
  unsigned long line;
  std::string at() const {
    return (file == "-" ? std::string("standard input") : quoted(file)) + " line " + whole(line);
  }
};

// One group of rows: a search of compare, a value of a sweep, or all of runs.
struct Group {
  std::string key;  // "ga", "random", a sweep value, or "" for runs
  LabSettings settings;
  std::vector<SeededRun> runs;
};

// What the rows hold so far.
struct Reading {
  std::optional<StudyKind> kind;  // once a header is read
  std::string header, vary;
  std::vector<Group> groups;  // in order of first appearance
};

// A row's angle back as its gene number: a multiple of 1/128 in range.
bool read_steps(const std::string& text, std::uint16_t& steps) {
  double angle = 0;
  if (!read_real(text, angle)) return false;
  const double scaled = angle * kGeneScale;
  if (scaled < 0 || scaled > kLargestValidNumber || scaled != std::floor(scaled)) return false;
  steps = static_cast<std::uint16_t>(scaled);
  return true;
}

// The run of a row's fields from first on (seed ... branch).
// The counts of a row (evaluations, distinct, draws) and its time.
bool read_counts(const std::vector<std::string>& f, std::size_t first, SeededRun& run) {
  return read_whole(f[first + 3], run.evaluations) && read_whole(f[first + 4], run.distinct) &&
         read_whole(f[first + 5], run.draws) && read_real(f[first + 6], run.seconds);
}

// The best pair of a row: its angles, fitness and elbow.
bool read_best(const std::vector<std::string>& f, std::size_t first, SeededRun& run) {
  double fitness = 0;
  if (!read_steps(f[first + 7], run.best.first) || !read_steps(f[first + 8], run.best.second) ||
      !read_real(f[first + 9], fitness))
    return false;
  run.best.fitness = static_cast<float>(fitness);
  return f[first + 10] == "plus" || f[first + 10] == "minus";
}

// The run of a row's fields from first on (seed ... branch).
bool read_run(const std::vector<std::string>& f, std::size_t first, Search search, SeededRun& run) {
  std::uint64_t seed = 0, generations = 0;
  const std::string& solved = f[first + 1];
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

// The settings of a row's last columns, as the settings table reads them.
bool read_settings(const std::vector<std::string>& f, std::size_t first, LabSettings& settings) {
  std::size_t at = first;
  for (const SettingRule& rule : setting_rules()) {
    if (!rule.columns) continue;
    const std::size_t width = static_cast<std::size_t>(std::count(
                                  rule.columns, rule.columns + std::strlen(rule.columns), ',')) +
                              1;
    if (at + width > f.size()) return false;
    std::string text = f[at];
    for (std::size_t k = 1; k < width; ++k) text += "," + f[at + k];
    if (!rule.parse(text, settings)) return false;
    at += width;
  }
  return at == f.size();
}

Status read_header(Reading& reading, const std::string& line, const Place& place) {
  const std::pair<const char*, StudyKind> kinds[] = {
      {"", StudyKind::runs}, {"search,", StudyKind::compare}, {"setting,value,", StudyKind::sweep}};
  for (const auto& [lead, kind] : kinds) {
    if (line + "\n" != run_csv_header(lead)) continue;
    if (reading.kind && reading.kind != kind)
      return Failure{place.at() + ": rows of another command than the first file's"};
    reading.kind = kind;
    reading.header = line;
    return done();
  }
  return Failure{place.at() + ": unknown columns, not those runs, compare or sweep write"};
}

// Whether a sweep row's value is its own setting, of the sweep's setting.
bool own_value(Reading& reading, const std::string& setting, const std::string& value,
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

Status read_row(Reading& reading, const std::string& line, const Place& place) {
  const std::vector<std::string> f = fields_of(line);
  const std::size_t lead = reading.kind == StudyKind::sweep     ? 2
                           : reading.kind == StudyKind::compare ? 1
                                                                : 0;
  const std::size_t expected = fields_of(reading.header).size();
  SeededRun run{};
  LabSettings settings;
  const Search search =
      reading.kind != StudyKind::compare || f[0] == "ga" ? Search::genetic : Search::random;
  if (f.size() != expected ||
      (reading.kind == StudyKind::compare && f[0] != "ga" && f[0] != "random") ||
      !read_run(f, lead, search, run) || !read_settings(f, lead + 11, settings))
    return Failure{place.at() + ": a broken row"};
  const std::string key = lead > 0 ? f[lead - 1] : "";
  if (reading.kind == StudyKind::sweep && !own_value(reading, f[0], key, settings))
    return Failure{place.at() + ": a sweep value that is not the row's own setting"};
  return file_run(reading, key, settings, run, place);
}

Status read_file(Reading& reading, const std::string& path) {
  std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "r");
  if (!in) return Failure{"cannot read " + quoted(path) + ": " + std::strerror(errno)};
  Status status = done();
  std::string line;
  unsigned long number = 0;
  bool header = true;
  for (int c = 0; status && (c = std::fgetc(in)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    ++number;
    const Place place{path, number};
    if (header)
      status = read_header(reading, line, place);
    else if (line != reading.header)  // slices joined with their headers
      status = read_row(reading, line, place);
    header = false;
    line.clear();
  }
  if (status && !line.empty())
    status = Failure{Place{path, number + 1}.at() + ": a row without its line end"};
  if (status && header) status = Failure{"no rows in " + quoted(path)};
  if (in != stdin) std::fclose(in);
  return status;
}

// Every group holds the same seeds, each once, from one first seed on.
Status check_seeds(Reading& reading, Study& study) {
  for (Group& group : reading.groups)
    std::sort(group.runs.begin(), group.runs.end(),
              [](const SeededRun& a, const SeededRun& b) { return a.seed < b.seed; });
  const std::vector<SeededRun>& first = reading.groups.front().runs;
  study.first_seed = first.front().seed;
  study.count = first.size();
  for (const Group& group : reading.groups) {
    const std::string name = group.key.empty() ? std::string("the study") : quoted(group.key);
    for (std::size_t i = 1; i < group.runs.size(); ++i)
      if (group.runs[i].seed == group.runs[i - 1].seed)
        return Failure{"seed " + whole(group.runs[i].seed) + " twice in " + name};
    for (std::size_t i = 0; i < group.runs.size(); ++i)
      if (group.runs.size() != study.count || group.runs[i].seed != study.first_seed + i)
        return Failure{name + " lacks seed " +
                       whole(study.first_seed + std::min(i, group.runs.size())) +
                       ": the rows are not the seeds of one command"};
  }
  return done();
}

}  // namespace

Result<Study> read_study(const std::vector<std::string>& files,
                         const std::optional<std::string>& baseline) {
  Reading reading;
  for (const std::string& path : files)
    if (Status read = read_file(reading, path); !read) return Failure{read.error()};
  Study study;
  if (Status seeds = check_seeds(reading, study); !seeds) return Failure{seeds.error()};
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

}  // namespace ga_ik::lab
