// Output files that are written whole or not at all.
//
// A file is opened as a temporary file beside its target before any work
// starts, so that an unwritable path is found at once, and it takes the
// target's name only once every byte is written and the file is closed.
// On any failure, or on SIGINT, SIGTERM, SIGHUP or SIGXFSZ, the temporary
// file is removed and whatever stood at the target is left as it was.
#pragma once

#include <string>

#include "lab/result.h"

namespace ga_ik::lab {

struct PendingFile {
  std::string path;    // as given, for messages
  std::string target;  // the file the path names, a link followed
  std::string temp;    // the temporary file beside the target
  int fd = -1;
};

// Creates the temporary file for path. The failure reads "cannot write
// PATH: REASON".
Result<PendingFile> open_pending(const std::string& path);

// Writes text to the temporary file and renames it over the target.
Status commit_pending(PendingFile& file, const std::string& text);

// Removes the temporary file, if any.
void discard_pending(PendingFile& file);

// Whether two paths name the same file: the same device and inode where
// both exist, the same resolved directory and name where one does not.
bool same_file(const std::string& a, const std::string& b);

}  // namespace ga_ik::lab
