// The replay page's data as bytes: what the page's script reads of a
// generation, for the page, the playground's core and the tests.
#pragma once

#include <cstddef>
#include <string>

#include "lab/runs/runs.h"
#include "selection/selection.h"

namespace ga_ik::lab {

// The bytes of one generation's record in the page, as the page's script
// reads them, for a population of N and a wheel of W slots: 2N 10-bit gene
// numbers (member i's first gene is number 2i, its second 2i + 1) packed
// least significant bit first, N slot counts, the elite's slot, the best
// member, and best, mean and worst fitness as little-endian 32-bit floats.
// A slot count takes one byte when W is below 256, two below 65,536, else
// four; a member's index one byte when N + 1 is below 256, else two; all
// little-endian. For ga_ik's ten and 100, 49 bytes.
struct RecordLayout {
  std::size_t genes, slot_bytes, index_bytes, size;
};
RecordLayout record_layout(std::size_t population, unsigned slots);
inline constexpr std::size_t kReplayRecordSize = 49;
std::string replay_record(const TraceRow& row, const Frame& frame, unsigned slots = WHEEL_SLOTS);

// The bytes in base64, as the page embeds them.
std::string base64(const std::string& bytes);

}  // namespace ga_ik::lab
