// Writes ga_ik_lab's manual page and bash completion, for cmake --install:
//   write_manual MANUAL COMPLETION
#include <cstdio>
#include <string>

#include "lab/arguments/arguments.h"

namespace {

bool write(const char* path, const std::string& text) {
  std::FILE* file = std::fopen(path, "w");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: write_manual MANUAL COMPLETION\n", stderr);
    return 2;
  }
  if (write(argv[1], ga_ik::lab::lab_manual()) && write(argv[2], ga_ik::lab::lab_completion()))
    return 0;
  std::perror("write_manual");
  return 1;
}
