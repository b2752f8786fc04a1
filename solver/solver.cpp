#include "solver/solver.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "fitness/fitness.h"
#include "variation/variation.h"

bool reaches_target(float fitness) noexcept {
  // The float nearest 0.05 lies above the double 0.05 and does not stop a run.
  return static_cast<double>(fitness) <= STOP_DISTANCE;
}

std::size_t first_population(Population& population) noexcept {
  for (Chromosome& member : population) member = random_chromosome();
  return score_bred_population(population);
}

void breed_generation(const Population& current, Population& next, std::size_t& best) noexcept {
  // Every draw of this generation spins the same wheel: it is built once.
  const Wheel wheel = build_wheel(current);
  constexpr std::size_t matings = POPULATION_SIZE / 2;
  for (std::size_t k = 0; k < matings; ++k) {
    std::size_t a = 0;
    std::size_t b = 0;
    do {
      a = spin_wheel(wheel);
      b = spin_wheel(wheel);
    } while (a == b);
    // Members of a scored population are bred and valid, and so are their
    // children.
    crossover_bred_chromosomes(current[a], current[b], next[k], next[k + matings]);
  }
  for (Chromosome& child : next) mutate_bred_chromosome(child);

  // The children still carry their parents' fitness; the elite replaces the
  // first of those that holds the greatest. Its genes give back exactly its
  // fitness when scored, so the best fitness never rises.
  next[worst_index(next)] = current[best];
  best = score_bred_population(next);
}

void run_generation(const Population& current, Population& next, std::size_t& best,
                    int& generation) noexcept {
  breed_generation(current, next, best);
  ++generation;
  std::printf("No. de iteracoes: %d    \r", generation);
}

void run_until_solved(Population& population, std::size_t& best, int& generation) noexcept {
  // Each generation is bred into the other of two populations, so that none
  // is ever copied; the last one bred is copied back at the end.
  Population other;
  Population* current = &population;
  Population* next = &other;

  // A terminal buffers the progress line until a line feed or a full buffer,
  // so it is flushed at most every 50 ms to keep the counter moving. Files and
  // pipes keep their normal buffering: the bytes are the same either way.
  using Clock = std::chrono::steady_clock;
  constexpr auto interval = std::chrono::milliseconds(50);
  const bool live = isatty(fileno(stdout)) != 0;
  Clock::time_point shown = live ? Clock::now() : Clock::time_point{};
  while (!reaches_target((*current)[best].fitness)) {
    run_generation(*current, *next, best, generation);
    std::swap(current, next);
    if (live && Clock::now() - shown >= interval) {
      std::fflush(stdout);
      shown = Clock::now();
    }
  }
  if (live) std::fflush(stdout);
  if (current != &population) population = *current;
}

void write_report(const Population& population, std::size_t best) noexcept {
  const Chromosome& member = population[best];
  std::putchar('\n');
  std::printf("O cromossomo mais apto da populacao (%d) possui os seguintes genes: \n",
              static_cast<int>(best));
  std::printf("%.3f \n", static_cast<double>(decode_gene(member.first)));
  std::printf("%.3f \n", static_cast<double>(decode_gene(member.second)));
  std::putchar('\n');
  std::puts("Sua aptidao eh: ");
  std::printf("%.3f \n", static_cast<double>(member.fitness));
  std::puts("Sua probabilidade de selecao eh: ");
  std::printf("%.3f por cento \n", 100.0 * static_cast<double>(member.probability));
}

SolvedRun solve_seeded(unsigned seed) noexcept {
  std::srand(seed);
  SolvedRun run{{}, 0, 0};
  run.best = first_population(run.population);
  run_until_solved(run.population, run.best, run.generations);
  return run;
}

int run_seeded(unsigned seed) noexcept {
  const SolvedRun run = solve_seeded(seed);
  write_report(run.population, run.best);

  // A report that never reached its reader is not a success.
  const bool lost = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (lost) std::fputs("ga_ik: nao foi possivel escrever a saida\n", stderr);

  char ignored = 0;
  [[maybe_unused]] const int read = std::scanf("%c", &ignored);
  return lost ? 1 : 0;
}

int run_solver() noexcept { return run_seeded(static_cast<unsigned>(std::time(nullptr))); }
