#include "lab/files/output_files.h"

#include <cerrno>
#include <cstring>

#include "lab/base/text.h"

namespace ga_ik::lab {

Result<OutputFiles> OutputFiles::open(const std::vector<std::string>& paths) {
  OutputFiles outputs;
  for (const std::string& path : paths) {
    if (path == "-") outputs.tables_ = stderr;
    if (path.empty() || path == "-") continue;
    Result<PendingFile> file = open_pending(path);
    if (!file) return Failure{file.error()};  // the destructor removes those opened
    outputs.files_.push_back(std::move(file).value());
  }
  return outputs;
}

OutputFiles::~OutputFiles() {
  for (PendingFile& file : files_) discard_pending(file);
}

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
  for (PendingFile& file : files_)
    if (Status placed = place_pending(file); !placed) return placed;
  return done();
}

Status OutputFiles::append(const std::string& path, std::string_view text) {
  if (path == "-") return to_standard_output(text);
  if (PendingFile* file = find(path)) return append_pending(*file, text);
  return Failure{"cannot write " + quoted(path) + ": not opened"};
}

}  // namespace ga_ik::lab
