// Writes the playground's page around the core: make_page CORE.wasm PAGE.html.
#include <cstdio>
#include <string>

#include "lab/replay/page.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_page CORE.wasm PAGE.html\n");
    return 2;
  }
  std::string module;
  if (std::FILE* in = std::fopen(argv[1], "rb")) {
    char buffer[1 << 16];
    // Appended by count, since the binary module may hold zero bytes.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
      module.append(buffer, n);
    std::fclose(in);
  }
  // A file that cannot be opened leaves module empty, so it fails here as an empty one does.
  if (module.empty()) {
    std::fprintf(stderr, "make_page: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string page = ga_ik::lab::playground_page(module);
  std::FILE* out = std::fopen(argv[2], "wb");
  const bool written = out && std::fwrite(page.data(), 1, page.size(), out) == page.size();
  // fclose is called before written is tested, so a short write still closes the file; buffered
  // bytes may fail only at that close.
  if (!out || std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "make_page: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
