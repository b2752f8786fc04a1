// ga_ik with the seed given on the command line instead of the clock, so that
// whole runs can be timed and counted repeatably: ga_ik_seeded SEED, a whole
// number from 0 to 4294967295 (1 when none is given).
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "solver/solver.h"

int main(int argc, char** argv) {
  unsigned long seed = 1;
  if (argc > 1) {
    // Digits only: strtoul alone would take "abc" as 0, "-1" as the largest
    // value and " 7" as 7.
    const char* text = argv[1];
    char* end = nullptr;
    errno = 0;
    seed = std::strtoul(text, &end, 10);
    bool digits = *text != '\0';
    for (const char* c = text; *c != '\0'; ++c) digits = digits && *c >= '0' && *c <= '9';
    if (!digits || errno != 0 || *end != '\0' || seed > 4294967295ul) {
      std::fputs("ga_ik_seeded: SEED must be a whole number from 0 to 4294967295\n", stderr);
      return 2;
    }
  }
  return ga_ik::run_seeded(static_cast<unsigned>(seed));
}
