// Writes the program's icon file, as `--salva-icona` does, for the Windows build's resources:
// a small program for the build machine, made from the same logo code as the program.
//   icon_file_tool FILE
#include <cstdio>

#include "logo/logo.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: icon_file_tool FILE\n");
    return 2;
  }
  const std::string bytes = quiravel::build_icon_file();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
