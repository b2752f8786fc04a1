// A page that replays a traced run generation by generation: one HTML file
// with its data, script and drawing inside, that needs no network and no
// other file.
#pragma once

#include <string>
#include <vector>

#include "lab/experiments.h"

// The page for a run traced with its frames. Only numbers from the run and
// its settings enter it.
std::string replay_page(const SeededRun& run, const std::vector<TraceRow>& rows,
                        const std::vector<Frame>& frames, const LabSettings& settings);

// The bytes of one generation's record in the page, as the page's script
// reads them: twenty 10-bit gene numbers (member i's first gene is number
// 2i, its second 2i + 1) packed least significant bit first, ten slot
// counts, the elite's slot, the best member, and best, mean and worst
// fitness as little-endian 32-bit floats.
inline constexpr std::size_t REPLAY_RECORD_SIZE = 49;
std::string replay_record(const TraceRow& row, const Frame& frame);

std::string base64(const std::string& bytes);
