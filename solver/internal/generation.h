// The console program's generation cycle, for its tests: the run calls it
// once per generation.
#pragma once

#include <cstddef>

#include "genome/genome.h"

namespace ga_ik {

// One cycle of the program: breed_generation of ga_ik into next, which then
// becomes current (next's contents are scratch), one more generation
// counted, and the progress line "No. de iteracoes: N    \r" written to
// standard output.
void run_generation(Population& current, Population& next, std::size_t& best,
                    int& generation) noexcept;

}  // namespace ga_ik
