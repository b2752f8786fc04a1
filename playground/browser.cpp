// What the browser build of the core takes from its host in place of the
// C library's own: the native C library's cosines and sines on the gene
// grid. (Its rand and srand are the lab's, lab/runs/rand_calls.cpp.)
#include <cmath>
#include <cstdlib>
#include <exception>

#include "fitness/internal/turns.h"

namespace {

// The turns of an angle n / 128 for n from 0 to kTurnSteps - 1: every angle
// the gene grid gives, and every sum of two.
const ga_ik::internal::Turn* turn_on_grid(double angle) {
  const double steps = std::nearbyint(angle * ga_ik::kGeneScale);
  if (!(steps >= 0 && steps < ga_ik::internal::kTurnSteps)) return nullptr;
  if (steps / ga_ik::kGeneScale != angle) return nullptr;
  return &ga_ik::internal::kTurns[static_cast<unsigned>(steps)];
}

}  // namespace

extern "C" {

// The linker sends every call of cos and sin here (--wrap): on the grid the
// native C library's values, elsewhere this C library's own.
double __real_cos(double angle);
double __real_sin(double angle);
double __wrap_cos(double angle) {
  const ga_ik::internal::Turn* turn = turn_on_grid(angle);
  return turn ? turn->cos : __real_cos(angle);
}
double __wrap_sin(double angle) {
  const ga_ik::internal::Turn* turn = turn_on_grid(angle);
  return turn ? turn->sin : __real_sin(angle);
}

}  // extern "C"

// Built without exceptions, Boost.Math ends the program where it would throw,
// as an exception no one catches ends the native lab.
namespace boost {
struct source_location;
[[noreturn]] void throw_exception(const std::exception&) { std::abort(); }
[[noreturn]] void throw_exception(const std::exception&, const source_location&) { std::abort(); }
}  // namespace boost
