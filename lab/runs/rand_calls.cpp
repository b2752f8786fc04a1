#include "lab/runs/rand_calls.h"

#include <cstring>

#include "glibc_rand/glibc_rand.h"

namespace {

// The generator made ahead in blocks: each r_i = r_{i-31} + r_{i-3} of a
// block is made in one loop, and a draw then only takes the next. The 31
// words before a block stand at its head, the block after them.
constexpr unsigned kHistory = 31, kBlock = 512;
struct AheadRand {
  std::uint32_t words[kHistory + kBlock];
  unsigned next;  // the block's next output; kBlock: none is made yet
};

// The generator as the ring leaves it, its last 31 words in order at the
// end of the block, so that the next refill takes them as its history.
constexpr AheadRand ahead_of(const ga_ik::GlibcRand& ring) noexcept {
  AheadRand ahead{};
  for (unsigned m = 0; m < kHistory; ++m)
    ahead.words[kBlock + m] = ring.words[(ring.oldest + m) % kHistory];
  ahead.next = kBlock;
  return ahead;
}

// One generator per process, so one count; workers are processes. Before
// any srand it stands as after srand(1), as the C library's does, made so
// when compiled.
constinit AheadRand generator = ahead_of(ga_ik::glibc_seeded(1));
// The values taken are these and the block's next: the count is kept where
// the draws are made, at no cost a draw. Each block adds its whole length
// when it is made, so a block yet to be made (after srand, or at the start)
// is counted as taken already, and taken away here (modulo 2^64).
std::uint64_t taken_before = 0 - std::uint64_t{kBlock};

[[gnu::noinline]] void refill() noexcept {
  taken_before += kBlock;
  std::memmove(generator.words, generator.words + kBlock, kHistory * sizeof(std::uint32_t));
  for (unsigned k = kHistory; k < kHistory + kBlock; ++k)
    generator.words[k] = generator.words[k - 31] + generator.words[k - 3];
  generator.next = 0;
}

}  // namespace

// The rand and srand of every program that links the runs: defined in the
// program, they stand before the C library's (the linker takes a
// program's own definition first, and the browser's C library's is never
// linked in). The GNU C library's sequence, drawn without its lock, and
// inline where the build optimises across files: the breeding's draws
// then cost no call. <cstdlib> is not included here, so that its
// declaration (noexcept in one C library, not in another) meets no other.
extern "C" int rand() {
  if (generator.next == kBlock) [[unlikely]]
    refill();
  return static_cast<int>(generator.words[kHistory + generator.next++] >> 1);
}
extern "C" void srand(unsigned seed) {
  ga_ik::GlibcRand ring{};
  ga_ik::glibc_srand(ring, seed);
  taken_before += generator.next - std::uint64_t{kBlock};
  generator = ahead_of(ring);
}

namespace ga_ik::lab {

std::uint64_t rand_calls() { return taken_before + generator.next; }

RandState rand_state() {
  // The last 31 words made stand just before the next, the block's history
  // at its head included: r_{i-31} first, r_{i-3} at 28.
  RandState state{{}, rand_calls()};
  for (unsigned m = 0; m < kHistory; ++m) state.ring.words[m] = generator.words[generator.next + m];
  state.ring.oldest = 0;
  state.ring.third = 28;
  return state;
}

void resume_rand(const RandState& state) {
  generator = ahead_of(state.ring);
  taken_before = state.taken - kBlock;
}

}  // namespace ga_ik::lab
