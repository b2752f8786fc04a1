// A page that replays a traced run generation by generation, or runs the
// core itself: one HTML file with its data, script and drawing inside, that
// needs no network and no other file.
#pragma once

#include <string>
#include <vector>

#include "lab/runs/runs.h"
#include "selection/selection.h"

namespace ga_ik::lab {

// The page made as the run goes, in pieces that concatenate: the head
// before the first generation, the bytes of each generation, and the end
// once the run is over. Only numbers from the run and its settings enter it.
struct ReplayStream {
  std::string pending;  // record bytes not yet encoded (fewer than three)
};
std::string replay_head(unsigned seed, const LabSettings& settings);
std::string replay_generation(ReplayStream& stream, const TraceRow& row, const Frame& frame,
                              unsigned slots = WHEEL_SLOTS);
std::string replay_end(ReplayStream& stream, const SeededRun& run);

// The whole page for a run traced with its frames.
std::string replay_page(const SeededRun& run, const std::vector<TraceRow>& rows,
                        const std::vector<Frame>& frames, const LabSettings& settings);

// The playground: the same page with no run in it but the core, a
// WebAssembly module that runs the lab's commands in the browser.
std::string playground_page(const std::string& module);

}  // namespace ga_ik::lab
