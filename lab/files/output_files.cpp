/*
 * Opens a command's outputs up front, gathers their text in pending files and moves them to their
 * targets at the end. The calls go open, then append or write for each path, then place, which
 * refuses unless each file is whole. The destructor discards pending work, so a failed open cleans
 * up after itself.
 */
#include "lab/files/output_files.h"

#include <cerrno>
#include <cstring>

#include "lab/text/text.h"

namespace ga_ik::lab {

Result<OutputFiles> OutputFiles::open(const std::vector<std::string>& paths,
                                      const std::string& folder) {
  OutputFiles outputs;
  if (!folder.empty()) {
    Result<PendingFolder> made = open_pending_folder(folder);
    if (!made) return Failure{made.error()};
    outputs.folder_ = std::make_unique<PendingFolder>(std::move(made).value());
  }
  for (const std::string& path : paths) {
    if (path == "-") outputs.tables_ = stderr;
    if (path.empty() || path == "-") continue;
    Result<PendingFile> file = open_pending(path);
    if (!file) return Failure{file.error()};  // the destructor removes those opened
    outputs.files_.push_back(std::move(file).value());
  }
  return outputs;
}

// A moved-from object has an empty files_ and a null folder_, so its destructor discards nothing
// and the pending work keeps a single owner.
OutputFiles::~OutputFiles() {
  for (PendingFile& file : files_) discard_pending(file);
  if (folder_) discard_pending_folder(*folder_);
}

// Compares the path as spelled, so callers must pass the same string they gave to open; an entry
// with a negative fd counts as not opened.
PendingFile* OutputFiles::find(const std::string& path) {
  for (PendingFile& file : files_)
    if (file.fd >= 0 && file.path == path) return &file;
  return nullptr;
}

namespace {

Status to_standard_output(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size()) return done();
  return Failure{std::string("cannot write standard output: ") + std::strerror(errno)};
}

}  // namespace

Status OutputFiles::write(const std::string& path, std::string_view text) {
  if (path == "-") return to_standard_output(text);
  if (PendingFile* file = find(path)) return finish_pending(*file, text);
  return Failure{"cannot write " + quoted(path) + ": not opened"};
}

Status OutputFiles::place() {
  for (const PendingFile& file : files_)
    if (!file.whole) return Failure{"cannot write " + quoted(file.path) + ": never written whole"};
  if (folder_)
    if (Status placed = place_pending_folder(*folder_); !placed) return placed;
  // Stops at the first failure without undoing earlier steps: if the second of three files fails,
  // the folder and the first stay placed and the third is not tried.
  for (PendingFile& file : files_)
    if (Status placed = place_pending(file); !placed) return placed;
  return done();
}

Status OutputFiles::append_in_folder(const std::string& relative, std::string_view text) {
  if (!folder_) return Failure{"cannot write " + quoted(relative) + ": no folder opened"};
  return append_to_folder(*folder_, relative, text);
}

Status OutputFiles::append(const std::string& path, std::string_view text) {
  if (path == "-") return to_standard_output(text);
  if (PendingFile* file = find(path)) return append_pending(*file, text);
  return Failure{"cannot write " + quoted(path) + ": not opened"};
}

}  // namespace ga_ik::lab
