// What the files written whole and the folders written whole share: where
// a path leads, the names their new files take beside it, and how a
// failure to write reads.
#pragma once

#include <string>

#include "lab/result/result.h"

namespace ga_ik::lab::internal {

// "dir" of "dir/name", "." of "name", "/" of "/name".
std::string directory_of(const std::string& path);

// "cannot write 'PATH': REASON", the reason given or errno's text.
Failure cannot_write(const std::string& path, const std::string& reason);
Failure cannot_write(const std::string& path, int error);

// The file a path names once every link is followed, a dangling one too;
// refused where the link is another user's in a shared sticky directory.
Result<std::string> resolve(const std::string& path);

// This boot of this machine and this PID namespace, as a new name says
// them; empty where either cannot be read.
const std::string& owner_tag();

// A short new name in directory, one per attempt and this process:
// .ga_ik_lab.OWNER.PID.N, OWNER this boot of this machine and this PID
// namespace ("unknown" where either cannot be read).
std::string temp_name(const std::string& directory, int attempt);

}  // namespace ga_ik::lab::internal
