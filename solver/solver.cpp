#include "solver/solver.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

namespace ga_ik {

namespace {

// The bytes of printf("No. de iteracoes: %d    \r", generation), formed
// at `at`, which has room for kLongestProgress of them; returns their end.
// printf's parsing of the format cost six times the rest of the line.
// std::to_chars of an int is all in the header, so ga_ik still needs no C++
// runtime library.
constexpr std::string_view kProgressHead = "No. de iteracoes: ";
constexpr std::string_view kProgressTail = "    \r";
constexpr std::size_t kLongestProgress = kProgressHead.size() + 11 + kProgressTail.size();

char* form_progress(char* at, int generation) noexcept {
  at = std::copy(kProgressHead.begin(), kProgressHead.end(), at);
  at = std::to_chars(at, at + 11, generation).ptr;
  return std::copy(kProgressTail.begin(), kProgressTail.end(), at);
}

// A run's progress lines, gathered and handed to stdio some 4 KB at a time:
// one fwrite a line cost more than forming it. The bytes and their order
// are the same; a terminal is sent them at least as often as before (see
// run_until_solved). A count one above the last one is the last one's
// digits counted up, without a division.
class ProgressLines {
 public:
  void add(int generation) noexcept {
    if (sizeof bytes_ - used_ < kLongestProgress) write();
    if (generation > 1 && generation - 1 == last_)
      count_up();
    else
      length_ =
          static_cast<std::size_t>(std::to_chars(digits_, digits_ + 11, generation).ptr - digits_);
    last_ = generation;
    char* at = std::copy(kProgressHead.begin(), kProgressHead.end(), bytes_ + used_);
    std::memcpy(at, digits_, sizeof digits_);  // all of them: the tail goes over the rest
    at = std::copy(kProgressTail.begin(), kProgressTail.end(), at + length_);
    used_ = static_cast<std::size_t>(at - bytes_);
  }
  void write() noexcept {
    std::fwrite(bytes_, 1, used_, stdout);
    used_ = 0;
  }

 private:
  void count_up() noexcept {
    std::size_t i = length_;
    while (i > 0 && digits_[i - 1] == '9') digits_[--i] = '0';
    if (i > 0) {
      ++digits_[i - 1];
      return;
    }
    // All nines: one more digit, a 1 before the zeros.
    digits_[length_++] = '0';
    digits_[0] = '1';
  }

  char bytes_[4096];
  std::size_t used_ = 0;
  char digits_[11] = {};  // the last count's, without a sign: it is positive
  std::size_t length_ = 0;
  int last_ = 0;
};

}  // namespace

void write_progress(int generation) noexcept {
  char line[kLongestProgress];
  const char* end = form_progress(line, generation);
  std::fwrite(line, 1, static_cast<std::size_t>(end - line), stdout);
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
  ProgressLines progress;
  // The two populations take turns: each generation is bred from the one
  // into the other, and no population is copied until the run ends.
  Population other;
  Population* current = &population;
  Population* next = &other;
  while (!reaches_target((*current)[best].fitness)) {
    breed_generation(*current, *next, best);
    std::swap(current, next);
    ++generation;
    progress.add(generation);
    if (live && monotonic_milliseconds() - shown >= interval) {
      progress.write();
      std::fflush(stdout);
      shown = monotonic_milliseconds();
    }
  }
  progress.write();
  if (current != &population) population = *current;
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
