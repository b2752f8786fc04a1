// The replay page's data as bytes: what the page's script reads of a
// generation, for the page, the playground's core and the tests.
#pragma once

#include <cstddef>
#include <string>

#include "lab/runs/runs.h"

namespace ga_ik::lab {

// The bytes of one generation's record in the page, as the page's script
// reads them: twenty 10-bit gene numbers (member i's first gene is number
// 2i, its second 2i + 1) packed least significant bit first, ten slot
// counts, the elite's slot, the best member, and best, mean and worst
// fitness as little-endian 32-bit floats.
inline constexpr std::size_t kReplayRecordSize = 49;
std::string replay_record(const TraceRow& row, const Frame& frame);

// The bytes in base64, as the page embeds them.
std::string base64(const std::string& bytes);

}  // namespace ga_ik::lab
