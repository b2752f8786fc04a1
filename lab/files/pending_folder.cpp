/*
 * Builds a tree of output files under a temporary name and gives it the target's name with a
 * single rename. open_pending_folder settles the target and makes the temporary folder,
 * append_to_folder fills it, and then either place_pending_folder or discard_pending_folder ends
 * it. One descriptor is held at a time, for the file last appended to, so each file's text must
 * come in one unbroken series of calls. A failed append or placement leaves the temporary folder
 * where it is, for the caller to discard.
 */
#include "lab/files/pending_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lab/files/internal/paths.h"
#include "lab/files/io.h"
#include "lab/files/pending_file.h"
#include "lab/text/text.h"

namespace ga_ik::lab {

namespace {

using internal::cannot_write;
using internal::directory_of;

// Whether a folder holds nothing but "." and "..".
bool empty_folder(const std::string& path) {
  DIR* listing = opendir(path.c_str());
  // A folder that cannot be listed counts as not empty, so open_pending_folder refuses it.
  if (!listing) return false;
  bool empty = true;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") empty = false;
  }
  closedir(listing);
  return empty;
}

// Closes the file being written, if any.
Status close_open(PendingFolder& folder) {
  if (folder.fd < 0) return done();
  const int fd = folder.fd;
  // Forgotten before the close, so that discard_pending_folder cannot close the same number again
  // after a failure here.
  folder.fd = -1;
  // close can be the first to report a write that failed late, as on NFS, so its result counts.
  if (close(fd) != 0) return cannot_write(folder.path + "/" + folder.open, errno);
  return done();
}

}  // namespace

Result<PendingFolder> open_pending_folder(const std::string& path) {
  PendingFolder folder;
  folder.path = path;
  Result<std::string> target = internal::resolve(path);
  if (!target) return Failure{target.error()};
  folder.target = target.value();
  // A trailing slash names the folder, not an entry named "" in it.
  while (folder.target.size() > 1 && folder.target.back() == '/') folder.target.pop_back();
  struct stat info {};
  // Only ENOENT means the target is still to be made; any other failure of stat, such as EACCES,
  // is reported.
  if (stat(folder.target.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) return cannot_write(path, "it is a file, not a folder");
    if (!empty_folder(folder.target))
      return cannot_write(path, "the folder is not empty (give a new or an empty one)");
  } else if (errno != ENOENT) {
    return cannot_write(path, errno);
  }
  // The new folder must lie beside the target because rename does not work across file systems.
  const std::string directory = directory_of(folder.target);
  remove_stale_pending(directory);
  // mkdir never takes over an existing name, so a second pending folder of this process here gets
  // N = 1 while the first holds 0.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = internal::temp_name(directory, attempt);
    if (mkdir(name.c_str(), 0777) == 0) {
      folder.temp = name;
      return folder;
    }
    if (errno != EEXIST) {
      if (stat(directory.c_str(), &info) != 0)
        return cannot_write(path, "no directory " + quoted(directory));
      return cannot_write(path, "cannot create a folder in " + quoted(directory) + " (" +
                                    std::strerror(errno) + ")");
    }
  }
  return cannot_write(path, EEXIST);
}

Status append_to_folder(PendingFolder& folder, const std::string& relative, std::string_view text) {
  const std::string shown = folder.path + "/" + relative;
  if (relative != folder.open) {
    if (Status closed = close_open(folder); !closed) return closed;
    // Each folder on the way, made where it is not yet.
    for (std::size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1)) {
      // For "ga/data/run.dat" this makes "ga", then "ga/data"; the last part is left to open.
      const std::string part = folder.temp + "/" + relative.substr(0, slash);
      if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return cannot_write(shown, errno);
    }
    const std::string file = folder.temp + "/" + relative;
    // With O_EXCL, going back to a file already left fails with EEXIST instead of overwriting or
    // extending it.
    folder.fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (folder.fd < 0) return cannot_write(shown, errno);
    folder.open = relative;
  }
  if (Status written = write_all(folder.fd, text.data(), text.size()); !written)
    return cannot_write(shown, written.error());
  return done();
}

Status place_pending_folder(PendingFolder& folder) {
  // Closed first, so that a late write error stops the folder from being placed.
  if (Status closed = close_open(folder); !closed) return closed;
  // Over an empty folder, rename takes its place; over one that has since
  // been filled, it fails and leaves it be.
  if (rename(folder.temp.c_str(), folder.target.c_str()) != 0) {
    const int error = errno;
    // POSIX lets rename report a filled folder with either code.
    if (error == ENOTEMPTY || error == EEXIST)
      return cannot_write(folder.path, "the folder is no longer empty");
    return cannot_write(folder.path, error);
  }
  // With no name left here, a later discard removes nothing.
  folder.temp.clear();
  return done();
}

void discard_pending_folder(PendingFolder& folder) {
  if (folder.fd >= 0) close(folder.fd);
  folder.fd = -1;
  if (!folder.temp.empty()) remove_folder(folder.temp);
  folder.temp.clear();
}

}  // namespace ga_ik::lab
