/*
 * Builds an HTML page that carries a traced run as JSON, with the generations packed into one
 * base64 string. The page comes in pieces to be joined in order: replay_head opens the JSON and
 * leaves the frames string open, replay_generation adds to it, and replay_end closes it and
 * appends the rest of the page. A ReplayStream carries the bytes that do not yet fill a base64
 * group from one call to the next, so one stream must serve a whole run. replay_page makes these
 * same calls for a run held in memory.
 */
#include "lab/replay.h"

#include <cstdint>
#include <cstring>

#include "lab/internal/replay_record.h"
#include "lab/text.h"

extern const char kReplayPage[];  // lab/replay.html, embedded by the build

namespace ga_ik::lab {

namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Writes the lowest byte first by shifting, whatever the machine's own byte order: 1.0 is
// 0x3f800000 and goes out as 00 00 80 3f.
void put_float(std::string& out, float value) {
  static_assert(sizeof(float) == 4);
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int k = 0; k < 4; ++k) out += static_cast<char>((bits >> (8 * k)) & 0xff);
}

void replace(std::string& page, const std::string& key, const std::string& value) {
  for (std::size_t at = page.find(key); at != std::string::npos; at = page.find(key, at)) {
    page.replace(at, key.size(), value);
    // Steps over the text just put in, so a value that contained its own key would not be replaced
    // again without end.
    at += value.size();
  }
}

}  // namespace

namespace internal {

std::string base64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 3; ++k)
      word = word << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // A group of n bytes gives n + 1 digits and is filled up with '=': the single byte "M" becomes
    // "TQ==", and "Ma" becomes "TWE=".
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(word >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

// Packs a generation as 25 bytes of genes, the slots at a byte each, the elite, the best and three
// floats. The order and widths are the format, with no separators or lengths in it.
std::string replay_record(const TraceRow& row, const Frame& frame) {
  unsigned char genes[25] = {};
  for (std::size_t j = 0; j < 2 * POPULATION_SIZE; ++j) {
    const unsigned value = j % 2 == 0 ? frame.first[j / 2] : frame.second[j / 2];
    for (std::size_t k = 0; k < GENE_BITS; ++k) {
      // Genes are packed without gaps, lowest bit first, the first and second of each pair in
      // turn; bit 10 is bit 2 of byte 1. All of them together must fit the 200 bits of the array.
      const std::size_t bit = GENE_BITS * j + k;
      if ((value >> k) & 1u)
        genes[bit / 8] = static_cast<unsigned char>(genes[bit / 8] | 1u << bit % 8);
    }
  }
  std::string out(reinterpret_cast<const char*>(genes), sizeof genes);
  for (const std::uint8_t slots : frame.slots) out += static_cast<char>(slots);
  out += static_cast<char>(frame.elite);
  out += static_cast<char>(frame.best);
  put_float(out, row.best);
  put_float(out, static_cast<float>(row.mean));
  put_float(out, row.worst);
  return out;
}

}  // namespace internal

namespace {

// The page around its data.
std::string page_part(bool before, unsigned seed) {
  std::string page = kReplayPage;
  replace(page, "{{TITLE}}", "ga_ik_lab: replay of seed " + whole(seed));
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

std::string replay_generation(ReplayStream& stream, const TraceRow& row, const Frame& frame) {
  stream.pending += internal::replay_record(row, frame);
  // Only whole groups of three are encoded, since padding may stand only at the end of the string.
  // Of 41 bytes 39 go out as 52 characters and 2 wait for the next call.
  const std::size_t whole_groups = stream.pending.size() / 3 * 3;
  const std::string encoded = internal::base64(stream.pending.substr(0, whole_groups));
  stream.pending.erase(0, whole_groups);
  return encoded;
}

std::string replay_end(ReplayStream& stream, const SeededRun& run) {
  // At most two bytes are left by now, and here their padding is allowed.
  const std::string rest = internal::base64(stream.pending);
  stream.pending.clear();
  return rest + "\",\"generations\":" + std::to_string(run.generations) +
         ",\"solved\":" + (run.solved ? "true" : "false") + "}" + page_part(false, run.seed);
}

std::string replay_page(const SeededRun& run, const std::vector<TraceRow>& rows,
                        const std::vector<Frame>& frames, const LabSettings& settings) {
  ReplayStream stream;
  std::string page = replay_head(run.seed, settings);
  for (std::size_t g = 0; g < rows.size() && g < frames.size(); ++g)
    page += replay_generation(stream, rows[g], frames[g]);
  return page + replay_end(stream, run);
}

}  // namespace ga_ik::lab
