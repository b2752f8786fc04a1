// The number of std::rand values ga_ik draws after seeding with SEED, the
// count rand_floor needs: draw_count SEED.
#include <cstdio>
#include <cstdlib>

#include "lab/runs/runs.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const ga_ik::lab::SeededRun run =
      ga_ik::lab::run_ga(static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)));
  std::printf("%llu\n", static_cast<unsigned long long>(run.draws));
  return 0;
}
