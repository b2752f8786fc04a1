// How often a resample draws each run, counted where each run stands in a
// sample laid out by length.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ga_ik::lab::internal {

// Sets times[place[i]] to how often n draws of draw() gave run i, for the
// n = place.size() runs. The places of a block of draws are read first and
// counted after: in a large sample each read and each count misses the
// caches, and apart they wait on each other no longer, where one draw's
// count would wait on its place.
template <class Draw>
void count_at_places(Draw& draw, const std::vector<std::uint32_t>& place,
                     std::vector<std::uint32_t>& times) {
  constexpr std::size_t kBlock = 64;
  const std::size_t n = place.size();
  std::fill(times.begin(), times.end(), 0u);
  std::uint32_t at[kBlock];
  for (std::size_t i = 0; i < n; i += kBlock) {
    const std::size_t m = std::min(kBlock, n - i);
    for (std::size_t j = 0; j < m; ++j) at[j] = place[draw()];
    for (std::size_t j = 0; j < m; ++j) ++times[at[j]];
  }
}

}  // namespace ga_ik::lab::internal
