#include "selection/selection.h"

#include <algorithm>

#include "random/draw.h"
#include "selection/internal/wheel.h"

namespace ga_ik {

// Slots times the probability, in double, cut toward zero.
int wheel_slots(const Chromosome& member, unsigned slots) noexcept {
  return static_cast<int>(slots * static_cast<double>(member.probability));
}

template <std::size_t N>
WheelOf<N> build_wheel(std::span<const Chromosome, N> population, unsigned slots) noexcept {
  // A member with no slots (a count of 0, or below 0 in a population never
  // scored) leaves the fill where it was.
  WheelOf<N> wheel;
  if constexpr (N == std::dynamic_extent) wheel.size = population.size();
  wheel.slots = slots;
  int filled = 0;
  for (std::size_t j = 0; j < population.size(); ++j) {
    const int count = wheel_slots(population[j], slots);
    if (count > 0) filled += count;
    wheel.end[j] = filled;
  }
  return wheel;
}

template <std::size_t N>
bool two_owners(const WheelOf<N>& wheel) noexcept {
  // Member 0 owns the slots left over too.
  const std::size_t members = wheel.members();
  std::size_t owners = wheel.end[0] > 0 || wheel.end[members - 1] < static_cast<int>(wheel.slots);
  for (std::size_t j = 1; j < members && owners < 2; ++j)
    if (wheel.end[j] > wheel.end[j - 1] && wheel.end[j - 1] < static_cast<int>(wheel.slots))
      ++owners;
  return owners >= 2;
}

namespace internal {

template <std::size_t N>
std::size_t wheel_owner_by_scan(const WheelOf<N>& wheel, unsigned slot) noexcept {
  // The truncated counts leave up to N slots unfilled at the end of the
  // wheel, and those have always gone to member 0.
  for (std::size_t j = 0; j < wheel.members(); ++j)
    if (static_cast<int>(slot) < wheel.end[j]) return j;
  return 0;
}

template <std::size_t N>
std::size_t wheel_owner(const WheelOf<N>& wheel, unsigned slot) noexcept {
  // ga_ik's ten are scanned; a larger wheel is searched, its ends never
  // falling: the owner is the first member whose end lies past the slot.
  if constexpr (N != std::dynamic_extent) {
    return wheel_owner_by_scan(wheel, slot);
  } else {
    const int* const end = wheel.end + wheel.members();
    const int* const owner = std::upper_bound(wheel.end, end, static_cast<int>(slot));
    return owner == end ? 0 : static_cast<std::size_t>(owner - wheel.end);
  }
}

template std::size_t wheel_owner_by_scan(const WheelOf<POPULATION_SIZE>&, unsigned) noexcept;
template std::size_t wheel_owner_by_scan(const WheelOf<std::dynamic_extent>&, unsigned) noexcept;
template std::size_t wheel_owner(const WheelOf<POPULATION_SIZE>&, unsigned) noexcept;
template std::size_t wheel_owner(const WheelOf<std::dynamic_extent>&, unsigned) noexcept;

}  // namespace internal

template <std::size_t N>
std::size_t roulette_select(const WheelOf<N>& wheel) noexcept {
  return internal::wheel_owner(wheel, draw_modulo(wheel.slots));
}

// ga_ik's population, its size known when compiled, and any other.
template WheelOf<POPULATION_SIZE> build_wheel(std::span<const Chromosome, POPULATION_SIZE>,
                                              unsigned) noexcept;
template WheelOf<std::dynamic_extent> build_wheel(std::span<const Chromosome>, unsigned) noexcept;
template bool two_owners(const WheelOf<POPULATION_SIZE>&) noexcept;
template bool two_owners(const WheelOf<std::dynamic_extent>&) noexcept;
template std::size_t roulette_select(const WheelOf<POPULATION_SIZE>&) noexcept;
template std::size_t roulette_select(const WheelOf<std::dynamic_extent>&) noexcept;

}  // namespace ga_ik
