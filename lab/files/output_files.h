// The files a command writes and where its tables go, handed to the
// command: every file is opened before the work starts, so that a path that
// cannot be written is found at once, and written whole or not at all.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lab/files/pending_file.h"
#include "lab/files/pending_folder.h"
#include "lab/result/result.h"

namespace ga_ik::lab {

class OutputFiles {
 public:
  // Opens every path that is neither empty (not asked for) nor "-"
  // (standard output), and the folder unless it is empty. The tables go
  // to standard error when a file goes to standard output, so that it
  // holds exactly the file.
  static Result<OutputFiles> open(const std::vector<std::string>& paths,
                                  const std::string& folder = "");

  OutputFiles(OutputFiles&&) = default;
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;
  // Files not written are removed; their targets stay as they were.
  ~OutputFiles();

  // Writes text as the whole of path: the file opened for it, which stays
  // beside its target until place, or standard output for "-".
  Status write(const std::string& path, std::string_view text);

  // Appends text to path, for a file made as the work goes; write then
  // adds the last part and puts the file in place.
  Status append(const std::string& path, std::string_view text);

  // Appends text to the file at relative in the folder (pending_folder.h).
  Status append_in_folder(const std::string& relative, std::string_view text);

  // Puts the folder, then every file written whole, in place of its
  // target, one after another; none is placed while any file is not whole.
  // A failure leaves the files not yet placed as they were.
  Status place();

  // Where the tables go: standard output or standard error.
  std::FILE* tables() const noexcept { return tables_; }

 private:
  OutputFiles() = default;
  PendingFile* find(const std::string& path);
  std::vector<PendingFile> files_;
  std::unique_ptr<PendingFolder> folder_;  // moved whole with the files
  std::FILE* tables_ = stdout;
};

}  // namespace ga_ik::lab
