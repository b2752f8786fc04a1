#include "breeding/breeding.h"

#include <cassert>

namespace ga_ik {

bool reaches_target(float fitness, double stop_distance) noexcept {
  // The float nearest 0.05 lies above the double 0.05 and does not stop a run.
  return static_cast<double>(fitness) <= stop_distance;
}

std::size_t first_population(Population& population, const Arm& arm) noexcept {
  for (Chromosome& member : population) member = random_chromosome();
  return score_population(population, arm);
}

namespace {

[[maybe_unused]] bool all_genes_valid(const Population& population) noexcept {
  for (const Chromosome& member : population)
    if (!gene_valid(member.first) || !gene_valid(member.second)) return false;
  return true;
}

}  // namespace

std::size_t breed_generation(const Population& current, Population& next, std::size_t& best,
                             const Breeding& breeding) noexcept {
  assert(&current != &next && best == best_index(current) && all_genes_valid(current));
  constexpr std::size_t matings = POPULATION_SIZE / 2;
  const Wheel wheel = build_wheel(current);
  for (std::size_t k = 0; k < matings; ++k) {
    std::size_t a = 0;
    std::size_t b = 0;
    do {
      a = roulette_select(wheel);
      b = roulette_select(wheel);
    } while (a == b);
    // The children are bred where they belong, from copies of their parents.
    next[k] = current[a];
    next[k + matings] = current[b];
    crossover_chromosomes(next[k], next[k + matings], breeding.tail_draw);
  }
  mutate_population(next, breeding.flip);

  // The children still carry their parents' fitness; the elite replaces the
  // first of those that holds the greatest. Its genes give back exactly its
  // fitness when scored, so the best fitness never rises.
  std::size_t elite = POPULATION_SIZE;
  if (breeding.elitism) {
    elite = worst_index(next);
    next[elite] = current[best];
  }
  best = score_population(next, breeding.arm);
  return elite;
}

}  // namespace ga_ik
