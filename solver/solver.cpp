#include "solver/solver.h"

#include <unistd.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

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
  for (std::size_t k = 0; k < matings; ++k) {
    std::size_t a = 0;
    std::size_t b = 0;
    do {
      a = roulette_select(current);
      b = roulette_select(current);
    } while (a == b);
    const auto [child1, child2] = crossover_chromosomes(current[a], current[b], breeding.tail_draw);
    next[k] = child1;
    next[k + matings] = child2;
  }
  for (Chromosome& child : next) child = mutate_chromosome(child, breeding.flip);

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

void write_progress(int generation) noexcept {
  // The bytes of printf("No. de iteracoes: %d    \r", generation), formed by
  // hand: a run writes one line a generation, and printf's parsing of the
  // format cost six times the rest of the line.
  static constexpr char head[] = "No. de iteracoes: ";
  static constexpr char tail[] = "    \r";
  char line[sizeof head - 1 + 11 + sizeof tail - 1];
  char digits[11];
  std::size_t count = 0;
  unsigned value =
      generation < 0 ? 0u - static_cast<unsigned>(generation) : static_cast<unsigned>(generation);
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (generation < 0) digits[count++] = '-';
  std::size_t at = 0;
  for (const char c : std::string_view(head, sizeof head - 1)) line[at++] = c;
  while (count > 0) line[at++] = digits[--count];
  for (const char c : std::string_view(tail, sizeof tail - 1)) line[at++] = c;
  std::fwrite(line, 1, at, stdout);
}

void run_generation(Population& current, Population& next, std::size_t& best,
                    int& generation) noexcept {
  breed_generation(current, next, best);
  current = next;
  ++generation;
  write_progress(generation);
}

namespace {

// Milliseconds on a clock that only moves forward.
long long monotonic_milliseconds() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

void run_until_solved(Population& population, std::size_t& best, int& generation) noexcept {
  // A terminal buffers the progress line until a line feed or a full buffer,
  // so it is flushed at most every 50 ms to keep the counter moving. Files and
  // pipes keep their normal buffering: the bytes are the same either way.
  constexpr long long interval = 50;
  const bool live = isatty(fileno(stdout)) != 0;
  long long shown = live ? monotonic_milliseconds() : 0;
  Population next;
  while (!reaches_target(population[best].fitness)) {
    run_generation(population, next, best, generation);
    if (live && monotonic_milliseconds() - shown >= interval) {
      std::fflush(stdout);
      shown = monotonic_milliseconds();
    }
  }
  if (live) std::fflush(stdout);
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
