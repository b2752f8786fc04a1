// Choosing parents: the roulette wheel of a scored population, on which a
// member holds slots in proportion to its selection probability, and the
// draw of a parent from it.
//
// Every draw is one std::rand value; nothing here allocates or throws.
#pragma once

#include <cstddef>
#include <span>

#include "fitness/fitness.h"
#include "genome/genome.h"

namespace ga_ik {

inline constexpr unsigned WHEEL_SLOTS = 100;

// The slots of a roulette wheel of the given size a scored member owns:
// slots times its probability, cut toward zero. Slots that truncation
// leaves over belong to member 0 as well.
int wheel_slots(const Chromosome& member, unsigned slots = WHEEL_SLOTS) noexcept;

// The roulette wheel of a scored population of N: member j owns its
// wheel_slots in member order, from end[j - 1] (0 for the first member) up
// to end[j]. Slots from end[N - 1] on, which truncation leaves over, belong
// to member 0, and so do slots past the last one when a population that was
// never scored claims more than the whole wheel. A generation builds its
// wheel once and draws all its parents from it. A wheel for a population
// whose size is known when compiled holds its ends; one for any other has
// room for the largest.
template <std::size_t N>
struct WheelOf {
  int end[N];
  unsigned slots;
  static constexpr std::size_t members() noexcept { return N; }
};
template <>
struct WheelOf<std::dynamic_extent> {
  int end[kMaxPopulation];
  unsigned slots;
  std::size_t size;
  std::size_t members() const noexcept { return size; }
};
using Wheel = WheelOf<POPULATION_SIZE>;
template <std::size_t N>
WheelOf<N> build_wheel(std::span<const Chromosome, N> population,
                       unsigned slots = WHEEL_SLOTS) noexcept;
inline Wheel build_wheel(const Population& population, unsigned slots = WHEEL_SLOTS) noexcept {
  return build_wheel(std::span<const Chromosome, POPULATION_SIZE>(population), slots);
}

// Whether at least two members own slots of the wheel: parents that must
// differ can be drawn from it only then.
template <std::size_t N>
bool two_owners(const WheelOf<N>& wheel) noexcept;

// Draws a parent index with one std::rand value: the owner of slot
// rand() % slots of the wheel.
template <std::size_t N>
std::size_t roulette_select(const WheelOf<N>& wheel) noexcept;
inline std::size_t roulette_select(const Population& population) noexcept {
  return roulette_select(build_wheel(population));
}

}  // namespace ga_ik
