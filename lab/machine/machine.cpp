#include "lab/machine/machine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#ifndef __wasi__
#include <sched.h>
#include <sys/resource.h>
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

namespace {

#ifndef __wasi__
// A byte count from a cgroup file: a number, or "max" for none.
std::uint64_t cgroup_limit(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "r");
  if (!in) return UINT64_MAX;
  unsigned long long bytes = 0;
  const bool read = std::fscanf(in, "%llu", &bytes) == 1;
  std::fclose(in);
  return read ? bytes : UINT64_MAX;
}

// The memory limit of this process's cgroup, as a batch scheduler or a
// container sets it: version 2's memory.max, or version 1's
// memory.limit_in_bytes, the tightest of the process's own cgroup, those
// above it and the mount's root.
std::uint64_t cgroup_memory() {
  std::uint64_t least = std::min(cgroup_limit("/sys/fs/cgroup/memory.max"),
                                 cgroup_limit("/sys/fs/cgroup/memory/memory.limit_in_bytes"));
  std::FILE* in = std::fopen("/proc/self/cgroup", "r");
  if (!in) return least;
  for (char line[4096]; std::fgets(line, sizeof line, in);) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.rfind("0::", 0) == 0)
      least =
          std::min(least, tightest_cgroup_limit("/sys/fs/cgroup", text.substr(3), "memory.max"));
    const std::size_t memory = text.find(":memory:");
    if (memory != std::string::npos)
      least =
          std::min(least, tightest_cgroup_limit("/sys/fs/cgroup/memory", text.substr(memory + 8),
                                                "memory.limit_in_bytes"));
  }
  std::fclose(in);
  return least;
}

// The soft limit of a resource, or none.
std::uint64_t limit_of(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return limit.rlim_cur;
}
#endif

// The memory this process may take: the least of the machine's, its
// address space and data limits, and its cgroup's.
std::uint64_t usable_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  std::uint64_t memory = pages > 0 && page > 0
                             ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page)
                             : 0;
#ifndef __wasi__
  memory = std::min({memory, limit_of(RLIMIT_AS), limit_of(RLIMIT_DATA), cgroup_memory()});
#endif
  return memory;
}

}  // namespace

#ifndef __wasi__
std::uint64_t tightest_cgroup_limit(const std::string& root, std::string path, const char* file) {
  std::uint64_t least = UINT64_MAX;
  for (;;) {
    least = std::min(least, cgroup_limit(root + path + "/" + file));
    if (path.empty() || path == "/") return least;
    const std::size_t slash = path.rfind('/');
    path = slash == std::string::npos ? "" : path.substr(0, slash);
  }
}
#endif

unsigned long max_runs() {
  const std::uint64_t memory = usable_memory();
  // At most 2^32, and at most what an unsigned long holds where it has 32 bits.
  const std::uint64_t most =
      std::min<std::uint64_t>(std::uint64_t{1} << 32, std::numeric_limits<unsigned long>::max());
  return static_cast<unsigned long>(std::clamp<std::uint64_t>(memory / 4 / 224, 100000, most));
}

}  // namespace ga_ik::lab
