// The window's fonts: reading the font files and baking every (family, size) into one atlas
// happens once before the first frame, so it counts against the start-up time (target for the
// whole start-up: under 1 s). Also the atlas's size, which the GPU holds as RGBA.
#include <cstdio>

#include <imgui.h>

#include "bench_util.hpp"
#include "widgets/theme.hpp"

int main() {
  using namespace quiravel;
  FontFiles files;
  const double read = bench::best_seconds(5, [&] { files = read_program_font_files(); });
  int width = 0, height = 0, glyphs = 0, fonts = 0;
  const double bake = bench::best_seconds(5, [&] {
    ImFontAtlas atlas;
    add_program_fonts(atlas, files);
    width = atlas.TexWidth;
    height = atlas.TexHeight;
    fonts = atlas.Fonts.Size;
    glyphs = 0;
    for (const ImFont* f : atlas.Fonts) glyphs += f->Glyphs.Size;
  });
  std::printf("%d fonts, %d glyphs, atlas %d x %d\n", fonts, glyphs, width, height);
  bench::report("read the four font files", read * 1e3, "ms", "< 20 ms", read < 0.020);
  bench::report("bake every family and size into the atlas", bake * 1e3, "ms", "< 250 ms", bake < 0.250);
  const double rgba_mib = static_cast<double>(width) * height * 4.0 / (1024.0 * 1024.0);
  bench::report("atlas as RGBA (uploaded once)", rgba_mib, "MiB", "< 32 MiB", rgba_mib < 32.0);
  return 0;
}
