// What the browser build of the core takes from its host in place of the
// C library's own: the native C library's cosines and sines on the gene
// grid. (Its rand and srand are the lab's, lab/runs/rand_calls.cpp.)
#include <cmath>
#include <cstdlib>
#include <exception>

#include "playground/turns.h"

namespace {

// The turns of an angle n / 128 for n from 0 to kTurnSteps - 1: every angle
// the gene grid gives, and every sum of two.
const double* turn_on_grid(double angle, const double* table) {
  const double steps = std::nearbyint(angle * ga_ik::playground::kTurnScale);
  if (!(steps >= 0 && steps < ga_ik::playground::kTurnSteps)) return nullptr;
  if (steps / ga_ik::playground::kTurnScale != angle) return nullptr;
  return &table[static_cast<unsigned>(steps)];
}

}  // namespace

extern "C" {

// The linker sends every call of cos and sin here (--wrap): on the grid the
// native C library's values, elsewhere this C library's own.
double __real_cos(double angle);
double __real_sin(double angle);
double __wrap_cos(double angle) {
  const double* turn = turn_on_grid(angle, ga_ik::playground::kTurnCos);
  return turn ? *turn : __real_cos(angle);
}
double __wrap_sin(double angle) {
  const double* turn = turn_on_grid(angle, ga_ik::playground::kTurnSin);
  return turn ? *turn : __real_sin(angle);
}

}  // extern "C"

// Built without exceptions, Boost.Math ends the program where it would throw,
// as an exception no one catches ends the native lab.
namespace boost {
struct source_location;
[[noreturn]] void throw_exception(const std::exception&) { std::abort(); }
[[noreturn]] void throw_exception(const std::exception&, const source_location&) { std::abort(); }
}  // namespace boost
