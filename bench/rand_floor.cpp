// The floor under any program that makes a run's draws: std::srand(SEED),
// then COUNT std::rand values and nothing else. rand_floor SEED COUNT.
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::srand(static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)));
  const unsigned long count = std::strtoul(argv[2], nullptr, 10);
  // The values are folded into the exit status so that no call can be
  // left out.
  unsigned folded = 0;
  for (unsigned long i = 0; i < count; ++i) folded ^= static_cast<unsigned>(std::rand());
  return static_cast<int>(folded & 1u);
}
