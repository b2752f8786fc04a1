/*
 * Loops over write and read until the full count has moved, resuming after short transfers and
 * interrupted calls; a size of zero succeeds without a system call.
 */
#include "lab/files/io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ga_ik::lab {

Status write_all(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t sent = 0;
  while (sent < size) {
    const ssize_t n = write(fd, bytes + sent, size - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Failure{std::strerror(n == 0 ? EIO : errno)};
    sent += static_cast<std::size_t>(n);
  }
  return done();
}

bool read_all(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(data);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, bytes + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    // Zero means end of file; bytes already read stay in data, so a false return can leave it
    // partly filled.
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace ga_ik::lab
