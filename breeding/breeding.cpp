#include "breeding/breeding.h"

#include <cassert>

namespace ga_ik {

bool reaches_target(float fitness, double stop_distance) noexcept {
  // The float nearest 0.05 lies above the double 0.05 and does not stop a run.
  return static_cast<double>(fitness) <= stop_distance;
}

template <std::size_t N>
std::size_t first_population(std::span<Chromosome, N> population, const Arm& arm) noexcept {
  for (Chromosome& member : population) member = random_chromosome();
  return score_population(population, arm);
}

bool mating_crosses(Chance cross) noexcept { return certain(cross) || draw_below(cross); }

namespace {

template <std::size_t N>
[[maybe_unused]] bool all_genes_valid(std::span<const Chromosome, N> population) noexcept {
  for (const Chromosome& member : population)
    if (!gene_valid(member.first) || !gene_valid(member.second)) return false;
  return true;
}

}  // namespace

template <std::size_t N>
std::size_t breed_generation(std::span<const Chromosome, N> current, std::span<Chromosome, N> next,
                             std::size_t& best, const Breeding& breeding) noexcept {
  assert(current.data() != next.data() && current.size() == next.size() &&
         current.size() % 2 == 0 && best == best_index(current) && all_genes_valid(current));
  const std::size_t matings = current.size() / 2;
  const WheelOf<N> wheel = build_wheel(current, breeding.slots);
  for (std::size_t k = 0; k < matings; ++k) {
    std::size_t a = 0;
    std::size_t b = 0;
    for (unsigned tries = 1;; ++tries) {
      a = roulette_select(wheel);
      b = roulette_select(wheel);
      if (a != b) break;
      if (tries % kTriesBeforeAsking == 0 && !two_owners(wheel)) return kStuck;
    }
    // The children are bred where they belong, from copies of their parents.
    next[k] = current[a];
    next[k + matings] = current[b];
    if (mating_crosses(breeding.cross))
      crossover_chromosomes(next[k], next[k + matings], breeding.tail_draw);
  }
  mutate_population(next, breeding.flip);

  // The children still carry their parents' fitness; the elite replaces the
  // first of those that holds the greatest. Its genes give back exactly its
  // fitness when scored, so the best fitness never rises.
  std::size_t elite = next.size();
  if (breeding.elitism) {
    elite = worst_index(std::span<const Chromosome, N>(next));
    next[elite] = current[best];
  }
  best = score_population(next, breeding.arm);
  return elite;
}

// ga_ik's population, its size known when compiled, and any other.
template std::size_t first_population(std::span<Chromosome, POPULATION_SIZE>, const Arm&) noexcept;
template std::size_t first_population(std::span<Chromosome>, const Arm&) noexcept;
template std::size_t breed_generation(std::span<const Chromosome, POPULATION_SIZE>,
                                      std::span<Chromosome, POPULATION_SIZE>, std::size_t&,
                                      const Breeding&) noexcept;
template std::size_t breed_generation(std::span<const Chromosome>, std::span<Chromosome>,
                                      std::size_t&, const Breeding&) noexcept;

}  // namespace ga_ik
