#include "lab/base/machine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#ifndef __wasi__
#include <sched.h>
#endif

namespace ga_ik::lab {

unsigned online_cores() {
#ifdef __wasi__
  return 1;
#else
  // The cores this process may run on (taskset, a batch scheduler's
  // share), which may be fewer than the machine's.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  long cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
  if (cores < 1) cores = sysconf(_SC_NPROCESSORS_ONLN);
  if (cores < 1) return 1;
  return cores > static_cast<long>(kMaxJobs) ? kMaxJobs : static_cast<unsigned>(cores);
#endif
}

unsigned long max_runs() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  const std::uint64_t memory =
      pages > 0 && page > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page)
                            : 0;
  // At most 2^32, and at most what an unsigned long holds where it has 32 bits.
  const std::uint64_t most =
      std::min<std::uint64_t>(std::uint64_t{1} << 32, std::numeric_limits<unsigned long>::max());
  return static_cast<unsigned long>(std::clamp<std::uint64_t>(memory / 4 / 224, 100000, most));
}

}  // namespace ga_ik::lab
