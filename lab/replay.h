// A page that replays a traced run generation by generation: one HTML file
// with its data, script and drawing inside, that needs no network and no
// other file.
#pragma once

#include <string>
#include <vector>

#include "lab/experiments.h"

namespace ga_ik::lab {

// The page for a run traced with its frames. Only numbers from the run and
// its settings enter it.
std::string replay_page(const SeededRun& run, const std::vector<TraceRow>& rows,
                        const std::vector<Frame>& frames, const LabSettings& settings);

}  // namespace ga_ik::lab
