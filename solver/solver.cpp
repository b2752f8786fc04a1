#include "solver/solver.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "solver/internal/generation.h"

namespace ga_ik {

void write_progress(int generation) noexcept {
  // The bytes of printf("No. de iteracoes: %d    \r", generation), formed
  // here: a run writes one line a generation, and printf's parsing of the
  // format cost six times the rest of the line. std::to_chars of an int is
  // all in the header, so ga_ik still needs no C++ runtime library.
  static constexpr std::string_view head = "No. de iteracoes: ";
  static constexpr std::string_view tail = "    \r";
  char line[head.size() + 11 + tail.size()];
  char* at = std::copy(head.begin(), head.end(), line);
  at = std::to_chars(at, at + 11, generation).ptr;
  at = std::copy(tail.begin(), tail.end(), at);
  std::fwrite(line, 1, static_cast<std::size_t>(at - line), stdout);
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

}  // namespace ga_ik
