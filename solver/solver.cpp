#include "solver/solver.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "fitness/fitness.h"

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

int run_solver() noexcept {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  Population current;
  for (Chromosome& member : current) member = random_chromosome();
  const std::size_t best = score_population(current);

  write_report(current, best);
  char ignored = 0;
  [[maybe_unused]] const int read = std::scanf("%c", &ignored);
  return 0;
}
