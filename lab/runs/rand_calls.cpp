#include "lab/runs/rand_calls.h"

namespace {

// One generator per process, so one count; workers are processes.
std::uint64_t calls = 0;

}  // namespace

extern "C" int __real_rand();
extern "C" int __wrap_rand() {
  ++calls;
  return __real_rand();
}

namespace ga_ik::lab {

std::uint64_t rand_calls() { return calls; }

}  // namespace ga_ik::lab
