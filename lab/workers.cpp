#include "lab/workers.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <deque>

#include "lab/output.h"

namespace {

// Items handed to a worker at a time: two, so that it never waits for the
// next while the parent reads its last result.
constexpr std::size_t kInFlight = 2;

struct Worker {
  pid_t pid = -1;
  int to = -1;                         // the pipe the parent sends item numbers on
  int from = -1;                       // the pipe the worker sends results on
  std::deque<std::size_t> held;        // items sent and not yet answered, in order
  std::vector<unsigned char> partial;  // a result read in part
};

// Reads exactly size bytes; false at the end of the pipe or on an error.
bool read_all(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(data);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, bytes + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// In a worker: computes the items it is sent until its pipe ends, then
// ends without running the parent's exit handlers or flushing its buffers.
[[noreturn]] void work(int to, int from, std::size_t size,
                       const std::function<void(std::size_t, unsigned char*)>& item) {
  // A signal ends a worker plainly: the parent's output files are the
  // parent's to clean up.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGPIPE}) std::signal(signal, SIG_DFL);
  std::vector<unsigned char> result(size);
  std::uint64_t index = 0;
  while (read_all(to, &index, sizeof index)) {
    item(static_cast<std::size_t>(index), result.data());
    if (!write_all(from, result.data(), size)) _exit(1);
  }
  _exit(0);
}

std::string status_text(int status) {
  if (WIFSIGNALED(status)) {
    const char* name = strsignal(WTERMSIG(status));
    return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           (name ? name : "unknown") + ")";
  }
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  return "stopped";
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void stop_all(std::vector<Worker>& workers) {
  for (Worker& worker : workers) {
    close_fd(worker.to);
    close_fd(worker.from);
    if (worker.pid <= 0) continue;
    kill(worker.pid, SIGTERM);
    waitpid(worker.pid, nullptr, 0);
    worker.pid = -1;
  }
}

// The parent ignores SIGPIPE while it hands out work, so that a worker that
// died shows as a failed write, not as the parent's end.
struct IgnoreSigpipe {
  struct sigaction old {};
  IgnoreSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old);
  }
  ~IgnoreSigpipe() { sigaction(SIGPIPE, &old, nullptr); }
  IgnoreSigpipe(const IgnoreSigpipe&) = delete;
  IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;
};

}  // namespace

bool run_items(std::size_t count, unsigned jobs, std::size_t size,
               const std::function<void(std::size_t, unsigned char*)>& item,
               const std::function<void(std::size_t)>& progress,
               std::vector<unsigned char>& results, WorkerFailure& failure) {
  results.assign(count * size, 0);
  const std::size_t workers_wanted = std::min<std::size_t>(std::max(jobs, 1u), count);
  if (workers_wanted <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      item(i, results.data() + i * size);
      progress(i + 1);
    }
    return true;
  }

  const IgnoreSigpipe ignore_sigpipe;
  std::fflush(nullptr);  // nothing buffered is written twice by a worker
  std::vector<Worker> workers(workers_wanted);
  // A failure of the system calls themselves, which every item shares.
  auto cannot = [&](const char* what, int error) {
    failure = {std::string(what) + ": " + strerror(error)};
    stop_all(workers);
    return false;
  };
  for (std::size_t w = 0; w < workers.size(); ++w) {
    Worker& worker = workers[w];
    int to[2], from[2];
    if (pipe(to) != 0) return cannot("cannot start workers", errno);
    if (pipe(from) != 0) {
      const int error = errno;
      for (const int fd : to) close(fd);
      return cannot("cannot start workers", error);
    }
    worker.pid = fork();
    if (worker.pid < 0) {
      const int error = errno;
      for (const int fd : {to[0], to[1], from[0], from[1]}) close(fd);
      return cannot("cannot start workers", error);
    }
    if (worker.pid == 0) {
      close(to[1]);
      close(from[0]);
      for (std::size_t e = 0; e < w; ++e) {
        close(workers[e].to);
        close(workers[e].from);
      }
      work(to[0], from[1], size, item);
    }
    close(to[0]);
    close(from[1]);
    worker.to = to[1];
    worker.from = from[0];
  }

  // Items go out in order, a few to each worker, and the next to whichever
  // answers: long runs do not hold up a share of short ones.
  std::size_t next = 0;
  auto hand_out = [&](Worker& worker) {
    while (next < count && worker.held.size() < kInFlight) {
      const std::uint64_t index = next;
      if (!write_all(worker.to, &index, sizeof index)) return false;
      worker.held.push_back(next++);
    }
    if (next == count) close_fd(worker.to);  // no more work: the worker ends
    return true;
  };
  auto fail = [&](Worker& worker, const std::string& reason) {
    if (worker.held.empty())
      failure = {"a worker " + reason};
    else
      failure = {reason, worker.held.size(), worker.held.front(), worker.held.back()};
    stop_all(workers);
    return false;
  };
  // A worker that cannot be written to has ended: its status tells why.
  auto reap = [&](Worker& worker) {
    close_fd(worker.to);
    close_fd(worker.from);
    int status = 0;
    waitpid(worker.pid, &status, 0);
    worker.pid = -1;
    return status;
  };
  for (Worker& worker : workers)
    if (!hand_out(worker)) return fail(worker, status_text(reap(worker)));

  std::size_t done = 0;
  std::size_t open = workers.size();
  while (open > 0) {
    std::vector<pollfd> polled;
    std::vector<Worker*> owners;
    for (Worker& worker : workers) {
      if (worker.from < 0) continue;
      polled.push_back({worker.from, POLLIN, 0});
      owners.push_back(&worker);
    }
    if (poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return cannot("cannot wait for workers", errno);
    }
    for (std::size_t p = 0; p < polled.size(); ++p) {
      if (polled[p].revents == 0) continue;
      Worker& worker = *owners[p];
      unsigned char buffer[4096];
      const ssize_t n = read(worker.from, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The end of its results: fine once it holds nothing and has no
        // partial result, a failure otherwise.
        const bool clean = worker.held.empty() && worker.partial.empty();
        const int status = reap(worker);
        --open;
        if (!clean || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
          return fail(worker, status_text(status));
        continue;
      }
      worker.partial.insert(worker.partial.end(), buffer, buffer + n);
      std::size_t used = 0;
      while (worker.partial.size() - used >= size) {
        if (worker.held.empty()) return fail(worker, "sent a result it was not asked for");
        std::copy_n(worker.partial.begin() + static_cast<long>(used), size,
                    results.begin() + static_cast<long>(worker.held.front() * size));
        worker.held.pop_front();
        used += size;
        progress(++done);
      }
      worker.partial.erase(worker.partial.begin(),
                           worker.partial.begin() + static_cast<long>(used));
      if (worker.to >= 0 && !hand_out(worker)) return fail(worker, status_text(reap(worker)));
    }
  }
  return true;
}
