#include "lab/ioh/ioh.h"

#include <algorithm>
#include <cassert>
#include <cctype>

#include "lab/runs/measures.h"
#include "lab/settings/settings.h"
#include "lab/statistics/statistics.h"
#include "lab/text/text.h"

namespace ga_ik::lab {

namespace {

// The file format's version: the analyser reads the JSON layout from
// 0.3.3 on.
constexpr const char* kVersion = "0.3.3";

// "target_2_3_links_5_4": a function's name, which its files' names carry.
std::string function_name(const Arm& arm) {
  return "target_" + general(arm.target_x) + "_" + general(arm.target_y) + "_links_" +
         general(arm.link1) + "_" + general(arm.link2);
}

// A setting as an algorithm's name holds it: "tail 5", "elitism", "no
// elitism"; "" where its table leaves it out (at ga_ik's default) unless it
// is the one a sweep varies, whose every value is named.
std::string setting_words(const SettingRule& rule, const LabSettings& settings, bool varied) {
  const std::string name(rule.name);
  if (!rule.value) return rule.csv(settings) == "on" ? name : "no " + name;
  const std::string text = rule.text(settings);
  if (!text.empty()) return name + " " + text;
  return varied ? name + " " + rule.csv(settings) : "";
}

// The genetic algorithm under its settings: how it breeds, and what a
// sweep varies. The arm is the function's, and the stop and the budgets
// are when a run ends, which the info holds.
std::string algorithm_name(const LabSettings& settings, const std::string& vary) {
  std::string name = "GA";
  for (const SettingRule& rule : setting_rules()) {
    const bool varied = rule.name == vary;
    const bool breeds = rule.name != "target" && rule.name != "links" && rule.name != "stop" &&
                        !is_budget_setting(rule.name);
    if (!breeds && !varied) continue;
    const std::string words = setting_words(rule, settings, varied);
    if (!words.empty()) name += " " + words;
  }
  return name;
}

// A folder's name of a sweep's value: its place and the value, with no
// character a file name may not hold.
std::string value_folder(std::size_t place, const std::string& vary, const std::string& label) {
  std::string name = whole(place) + "_" + vary + "_";
  for (const char c : label)
    name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_';
  return name;
}

}  // namespace

std::vector<IohSet> ioh_sets(const Study& study) {
  assert(study.kept.size() == (study.kind == StudyKind::sweep     ? study.values.size()
                               : study.kind == StudyKind::compare ? 2
                                                                  : 1));
  std::vector<IohSet> sets;
  std::vector<Arm> arms;
  const std::string seeds =
      "seeds " + whole(study.first_seed) + " to " + whole(study.first_seed + study.count - 1);
  const auto add = [&](std::string folder, const LabSettings& settings, Search search,
                       const std::vector<SeededRun>& runs) {
    auto arm = std::find(arms.begin(), arms.end(), settings.arm);
    if (arm == arms.end()) arm = arms.insert(arms.end(), settings.arm);
    std::string text = settings_text(settings);
    std::replace(text.begin(), text.end(), '\n', ' ');
    const std::size_t k = sets.size();
    sets.push_back(
        {std::move(folder), static_cast<unsigned>(arm - arms.begin()) + 1,
         function_name(settings.arm),
         search == Search::genetic ? algorithm_name(settings, study.vary) : "random search",
         (search == Search::genetic ? "genetic algorithm, " : "random search, ") + seeds + "; " +
             text,
         &runs, &study.kept[k]});
  };
  switch (study.kind) {
    case StudyKind::runs:
      add("", study.settings, Search::genetic, study.runs);
      break;
    case StudyKind::compare:
      add("ga", study.settings, Search::genetic, study.runs);
      add("random", study.settings, Search::random, study.random);
      break;
    case StudyKind::sweep:
      for (std::size_t v = 0; v < study.values.size(); ++v)
        add(value_folder(v + 1, study.vary, study.values[v].label), study.values[v].settings,
            Search::genetic, study.values[v].runs);
      break;
  }
  return sets;
}

namespace {

// A file of the set's folder, relative to the study's.
std::string in_folder(const IohSet& set, const std::string& file) {
  return set.folder.empty() ? file : set.folder + "/" + file;
}

// The .dat file's path relative to its JSON file.
std::string dat_beside_json(const IohSet& set) {
  return "data_f" + whole(set.function_id) + "_" + set.function_name + "/IOHprofiler_f" +
         whole(set.function_id) + "_DIM2.dat";
}

}  // namespace

std::string ioh_json_path(const IohSet& set) {
  return in_folder(set,
                   "IOHprofiler_f" + whole(set.function_id) + "_" + set.function_name + ".json");
}

std::string ioh_dat_path(const IohSet& set) { return in_folder(set, dat_beside_json(set)); }

void append_ioh_run(std::string& dat, const SeededRun& run,
                    std::span<const Improvement> improvements) {
  dat += "evaluations raw_y\n";
  for (const Improvement& improvement : improvements)
    dat.append(whole(improvement.evaluations)).append(" ").append(exact(improvement.best)) += '\n';
  // How far a run that missed the stop went, which the analyser reads off
  // its last line.
  if (!improvements.empty() && improvements.back().evaluations < run.evaluations)
    dat.append(whole(run.evaluations)).append(" ").append(exact(improvements.back().best)) += '\n';
}

std::string ioh_json(const IohSet& set) {
  std::string json = "{\n";
  json += "  \"version\": \"" + std::string(kVersion) + "\",\n";
  json += "  \"suite\": \"ga_ik\",\n";
  json += "  \"function_id\": " + whole(set.function_id) + ",\n";
  json += "  \"function_name\": " + json_string(set.function_name) + ",\n";
  json += "  \"maximization\": false,\n";
  json += "  \"algorithm\": {\"name\": " + json_string(set.algorithm) +
          ", \"info\": " + json_string(set.info) + "},\n";
  json += "  \"attributes\": [\"evaluations\", \"raw_y\"],\n";
  json +=
      "  \"scenarios\": [\n    {\"dimension\": 2, \"path\": " + json_string(dat_beside_json(set)) +
      ", \"runs\": [\n";
  const std::vector<SeededRun>& runs = *set.runs;
  const KeptImprovements& kept = *set.improvements;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const SeededRun& run = runs[r];
    // The best so far, the last improvement; its genes are the last
    // population's best, as the per-run CSV gives them.
    const Improvement& best = kept.records[kept.starts[r + 1] - 1];
    json += "      {\"instance\": 1, \"seed\": " + whole(run.seed) +
            ", \"evals\": " + whole(run.evaluations) +
            ", \"best\": {\"evals\": " + whole(best.evaluations) + ", \"y\": " + exact(best.best) +
            ", \"x\": [" + general(static_cast<double>(angle_of(run.best.first)), 9) + ", " +
            general(static_cast<double>(angle_of(run.best.second)), 9) + "]}}" +
            (r + 1 < runs.size() ? ",\n" : "\n");
  }
  json += "    ]}\n  ]\n}\n";
  return json;
}

Status write_ioh(const Study& study, const FolderWrite& write) {
  // Bytes gathered before they go to the file.
  constexpr std::size_t kChunk = 1 << 20;
  for (const IohSet& set : ioh_sets(study)) {
    const std::string path = ioh_dat_path(set);
    const KeptImprovements& kept = *set.improvements;
    std::string dat;
    for (std::size_t r = 0; r < set.runs->size(); ++r) {
      append_ioh_run(dat, (*set.runs)[r],
                     std::span(kept.records.begin() + static_cast<long>(kept.starts[r]),
                               kept.records.begin() + static_cast<long>(kept.starts[r + 1])));
      if (dat.size() < kChunk) continue;
      if (Status written = write(path, dat); !written) return written;
      dat.clear();
    }
    if (Status written = write(path, dat); !written) return written;
    if (Status written = write(ioh_json_path(set), ioh_json(set)); !written) return written;
  }
  return done();
}

IohErts ioh_erts(const std::vector<SeededRun>& runs) {
  // The lab's as its tables give it; the analyser's with every unsolved run
  // charged the most evaluations of any.
  std::vector<Observation> sample = observations(runs, Measure::evaluations);
  const double lab = expected_evaluations(sample);
  std::uint64_t most = 0;
  for (const SeededRun& run : runs) most = std::max(most, run.evaluations);
  for (Observation& observation : sample)
    if (observation.censored) observation.value = static_cast<double>(most);
  return {lab, expected_evaluations(sample), most};
}

}  // namespace ga_ik::lab
