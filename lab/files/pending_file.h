// Output files that are written whole or not at all.
//
// A file is opened before any work starts, so that an unwritable path is
// found at once. A regular file (or one that does not exist yet) is written
// as a new file beside its target, unnamed where the file system allows it
// (O_TMPFILE), which takes the target's name only once every byte is
// written: on any failure, or any death of the process, whatever stood at
// the target is left as it was. The new file keeps the old one's mode,
// owner, group, ACLs and extended attributes where the process may set
// them, never a setuid or setgid bit across a change of owner. A target
// that exists and is not a regular file (a device, a FIFO) is written
// through, as the shell's ">" does; a directory is refused. Every link is
// followed, a dangling one to the file it names.
#pragma once

#include <string>
#include <string_view>

#include "lab/result/result.h"

namespace ga_ik::lab {

struct PendingFile {
  std::string path;    // as given, for messages
  std::string target;  // the file the path names, every link followed
  std::string temp;    // the new file's name beside the target, once it has one
  int fd = -1;
  bool direct = false;   // written through: the target is not a regular file
  bool unnamed = false;  // an O_TMPFILE, which has no name until it is placed
  bool whole = false;    // every byte written, to be put in place
};

// Opens the new file for path, or the target itself when it is written
// through. The failure reads "cannot write 'PATH': REASON".
Result<PendingFile> open_pending(const std::string& path);

// Appends text to the file.
Status append_pending(PendingFile& file, std::string_view text);

// Appends the last text: the file is whole, and stays beside its target
// (unnamed where the file system allows) until place_pending.
Status finish_pending(PendingFile& file, std::string_view text = {});
// Puts a whole file in place of its target.
Status place_pending(PendingFile& file);
// finish_pending and place_pending.
Status commit_pending(PendingFile& file, std::string_view text = {});

// Removes what a process killed outright left in directory: new files and
// folders of the lab's (".ga_ik_lab.OWNER.PID.N", this user's) named in this
// boot of this machine and in this PID namespace (OWNER: the boot id and
// the namespace's inode), whose process is gone. Another machine's or
// namespace's file is never removed: a directory shared over NFS holds the
// pending files of labs running elsewhere. A file system without O_TMPFILE
// names a new file from the start.
void remove_stale_pending(const std::string& directory);

// Removes a folder and all it holds, following no link.
void remove_folder(const std::string& path);

// Removes the new file, if any; the target stays as it was.
void discard_pending(PendingFile& file);

// Whether two paths name the same file: the same device and inode where
// both exist, the same resolved directory and name where neither does.
bool same_file(const std::string& a, const std::string& b);

// Whether a path names standard output: "-", or any name of the file open
// as it (the same device and inode: /dev/stdout, /proc/self/fd/1, the file
// it was redirected to), which must be written through it, not replaced.
bool names_standard_output(const std::string& path);

// Whether a path names the regular file open as standard error, which a
// new file put in its place would take from the messages written to it.
bool names_standard_error_file(const std::string& path);

}  // namespace ga_ik::lab
