/*
 * Fills one embedded HTML template in two ways: as the replay of a run, or as a playground that
 * carries a module and no run. For a replay the template is cut at its data marker: replay_head
 * gives what comes before and opens the JSON, replay_generation adds base64 text, and replay_end
 * closes the JSON and gives what follows. The pieces must be joined in that order and share one
 * ReplayStream, which keeps the bytes short of a full group between calls. replay_page does so for
 * a run already in memory.
 */
#include "lab/replay/page.h"

#include "lab/replay/record.h"
#include "lab/text/text.h"

extern const char kPage[];  // lab/replay/page.html, embedded by the build

namespace ga_ik::lab {

namespace {

void replace(std::string& page, const std::string& key, const std::string& value) {
  for (std::size_t at = page.find(key); at != std::string::npos; at = page.find(key, at)) {
    page.replace(at, key.size(), value);
    // Continues after the inserted text, so what a value contains is not searched for the same
    // key.
    at += value.size();
  }
}

}  // namespace

namespace {

// The page around a replay's data: the same page as the playground's,
// without the core.
std::string page_part(bool before, unsigned seed) {
  std::string page = kPage;
  replace(page, "{{TITLE}}", "ga_ik_lab: replay of seed " + whole(seed));
  replace(page, "{{SETTINGS}}", setting_rules_json());
  replace(page, "{{MODULE}}", "");
  // Looked up after the other markers are filled, because their texts shift its position. The 8
  // below is the length of the marker itself.
  const std::size_t data = page.find("{{DATA}}");
  return before ? page.substr(0, data) : page.substr(data + 8);
}

}  // namespace

std::string replay_head(unsigned seed, const LabSettings& settings) {
  // Every value is a number the lab computed or checked: nothing in the
  // page comes from the command line as text.
  return page_part(true, seed) + "{\"seed\":" + whole(seed) + "," + settings_json(settings) +
         ",\"frames\":\"";
}

std::string replay_generation(ReplayStream& stream, const TraceRow& row, const Frame& frame,
                              unsigned slots) {
  stream.pending += replay_record(row, frame, slots);
  // Holds back one or two bytes that do not fill a group of three, so that no padding lands inside
  // the string.
  const std::size_t whole_groups = stream.pending.size() / 3 * 3;
  const std::string encoded = base64(stream.pending.substr(0, whole_groups));
  stream.pending.erase(0, whole_groups);
  return encoded;
}

std::string replay_end(ReplayStream& stream, const SeededRun& run) {
  const std::string rest = base64(stream.pending);
  stream.pending.clear();
  return rest + "\",\"generations\":" + std::to_string(run.generations) +
         ",\"solved\":" + (run.solved ? "true" : "false") +
         ",\"stuck\":" + (run.stuck ? "true" : "false") + "}" + page_part(false, run.seed);
}

std::string replay_page(const SeededRun& run, const std::vector<TraceRow>& rows,
                        const std::vector<Frame>& frames, const LabSettings& settings) {
  ReplayStream stream;
  std::string page = replay_head(run.seed, settings);
  // Stops at the shorter of the two lists, as a generation needs both its row and its frame.
  for (std::size_t g = 0; g < rows.size() && g < frames.size(); ++g)
    page += replay_generation(stream, rows[g], frames[g], settings.slots);
  return page + replay_end(stream, run);
}

std::string playground_page(const std::string& module) {
  std::string page = kPage;
  replace(page, "{{TITLE}}", "ga_ik playground");
  replace(page, "{{SETTINGS}}", setting_rules_json());
  replace(page, "{{DATA}}", "null");
  // Filled last, so the other replacements need not search through the encoded module.
  replace(page, "{{MODULE}}", base64(module));
  return page;
}

}  // namespace ga_ik::lab
