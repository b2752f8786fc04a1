// A folder of files written whole or not at all, as the files of
// pending_file.h are: it is made as a new folder beside its target, named
// .ga_ik_lab.OWNER.PID.N, and takes the target's name only once every file
// in it is written. The target must be new or an empty folder; on any
// failure it stays as it was, and a process killed outright leaves the new
// folder for the next lab to remove (remove_stale_pending).
#pragma once

#include <string>
#include <string_view>

#include "lab/result/result.h"

namespace ga_ik::lab {

struct PendingFolder {
  std::string path;    // as given, for messages
  std::string target;  // the folder the path names, every link followed
  std::string temp;    // the new folder beside the target
  std::string open;    // the file being written in it, relative to it
  int fd = -1;
};

// Makes the new folder for path. The failure reads "cannot write 'PATH':
// REASON": a path that is a file, a folder that is not empty, or no place
// for a new one.
Result<PendingFolder> open_pending_folder(const std::string& path);

// Appends text to the file at relative (as "data/run.dat"), making it and
// its folders on its first text; a file once left for another is done.
Status append_to_folder(PendingFolder& folder, const std::string& relative, std::string_view text);

// Puts the new folder in place of its target.
Status place_pending_folder(PendingFolder& folder);

// Removes the new folder and all it holds; the target stays as it was.
void discard_pending_folder(PendingFolder& folder);

}  // namespace ga_ik::lab
