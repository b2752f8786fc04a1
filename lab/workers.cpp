#include "lab/workers.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

struct Worker {
  pid_t pid;
  int fd;             // the read end of its pipe; -1 once it is closed
  std::size_t first;  // its items: first to end - 1
  std::size_t end;
  std::size_t received;  // bytes of its results read so far
};

// In a worker: computes its items and sends their results, then ends
// without running the parent's exit handlers or flushing its buffers.
[[noreturn]] void work(const Worker& worker, int fd, std::size_t size,
                       const std::function<void(std::size_t, unsigned char*)>& item) {
  // A signal ends a worker plainly: the parent's output files are the
  // parent's to clean up.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) std::signal(signal, SIG_DFL);
  std::vector<unsigned char> result(size);
  for (std::size_t i = worker.first; i < worker.end; ++i) {
    item(i, result.data());
    std::size_t sent = 0;
    while (sent < size) {
      const ssize_t n = write(fd, result.data() + sent, size - sent);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) _exit(1);
      sent += static_cast<std::size_t>(n);
    }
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

void stop_all(std::vector<Worker>& workers) {
  for (Worker& worker : workers) {
    if (worker.pid <= 0) continue;
    kill(worker.pid, SIGTERM);
    if (worker.fd >= 0) close(worker.fd);
    waitpid(worker.pid, nullptr, 0);
    worker.pid = -1;
    worker.fd = -1;
  }
}

}  // namespace

bool run_items(std::size_t count, unsigned jobs, std::size_t size,
               const std::function<void(std::size_t, unsigned char*)>& item,
               const std::function<void(std::size_t)>& progress,
               std::vector<unsigned char>& results, WorkerFailure& failure) {
  results.assign(count * size, 0);
  const std::size_t shares = std::min<std::size_t>(std::max(jobs, 1u), count);
  if (shares <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      item(i, results.data() + i * size);
      progress(i + 1);
    }
    return true;
  }

  std::fflush(nullptr);  // nothing buffered is written twice by a worker
  std::vector<Worker> workers;
  for (std::size_t w = 0; w < shares; ++w) {
    Worker worker{-1, -1, count * w / shares, count * (w + 1) / shares, 0};
    int ends[2];
    if (pipe(ends) != 0 || (worker.pid = fork()) < 0) {
      failure = {worker.first, worker.end - 1, std::string("cannot start: ") + strerror(errno)};
      stop_all(workers);
      return false;
    }
    if (worker.pid == 0) {
      close(ends[0]);
      for (const Worker& earlier : workers) close(earlier.fd);
      work(worker, ends[1], size, item);
    }
    close(ends[1]);
    worker.fd = ends[0];
    workers.push_back(worker);
  }

  std::size_t open = workers.size();
  std::size_t done = 0;
  while (open > 0) {
    std::vector<pollfd> polled;
    std::vector<Worker*> owners;
    for (Worker& worker : workers) {
      if (worker.fd < 0) continue;
      polled.push_back({worker.fd, POLLIN, 0});
      owners.push_back(&worker);
    }
    if (poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      failure = {0, count - 1, std::string("cannot wait for workers: ") + strerror(errno)};
      stop_all(workers);
      return false;
    }
    for (std::size_t p = 0; p < polled.size(); ++p) {
      if (polled[p].revents == 0) continue;
      Worker& worker = *owners[p];
      const std::size_t share = (worker.end - worker.first) * size;
      unsigned char* into = results.data() + worker.first * size + worker.received;
      const ssize_t n = read(worker.fd, into, share - worker.received);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        done -= worker.received / size;
        worker.received += static_cast<std::size_t>(n);
        done += worker.received / size;
        progress(done);
        if (worker.received < share) continue;
      }
      // Its whole share, or the end of its pipe: the worker is done.
      close(worker.fd);
      worker.fd = -1;
      --open;
      int status = 0;
      waitpid(worker.pid, &status, 0);
      worker.pid = -1;
      const bool whole = worker.received == share;
      if (!whole || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failure = {worker.first, worker.end - 1,
                   whole
                       ? status_text(status)
                       : status_text(status) + " after " + std::to_string(worker.received / size) +
                             " of its " + std::to_string(worker.end - worker.first) + " results"};
        stop_all(workers);
        return false;
      }
    }
  }
  return true;
}
