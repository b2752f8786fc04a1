// ga_ik with the seed given on the command line instead of the clock, so that
// whole runs can be timed and counted repeatably: ga_ik_seeded SEED.
#include <cstdlib>

#include "solver/solver.h"

int main(int argc, char** argv) {
  const unsigned seed = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 1u;
  return ga_ik::run_seeded(seed);
}
