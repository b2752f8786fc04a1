#include "lab/runs/rand_calls.h"

#include "draw/glibc_rand.h"

namespace {

// One generator per process, so one count; workers are processes. Before
// any srand it stands as after srand(1), as the C library's does, made so
// when compiled.
constinit ga_ik::GlibcRand generator = ga_ik::glibc_seeded(1);
std::uint64_t calls = 0;

}  // namespace

// Every rand and srand of a program that links the runs goes here (the
// linker's --wrap): the GNU C library's sequence, drawn without its lock.
extern "C" int __wrap_rand() {
  ++calls;
  return ga_ik::glibc_rand(generator);
}
extern "C" void __wrap_srand(unsigned seed) { ga_ik::glibc_srand(generator, seed); }

namespace ga_ik::lab {

std::uint64_t rand_calls() { return calls; }

}  // namespace ga_ik::lab
