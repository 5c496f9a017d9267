// The window's fonts: reading the font files and baking every (family, size) into one atlas
// happens before the first frame, so it counts against the start-up time (target for the
// whole start-up: under 1 s), and again whenever the window's scale changes or a frame showed
// letters or a large size the atlas lacked. What the atlas costs at each scale (the window
// keeps it on the GPU as one byte a texel; ImGui's OpenGL backend alone would make it RGBA),
// what a bake for new letters costs, and that ordinary frames never bake.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <imgui.h>

#include "bench_util.hpp"
#include "headless_app.hpp"
#include "demo/demo.hpp"
#include "widgets/theme.hpp"

namespace {

using namespace quiravel;

// Letters of a few scripts beyond the ones the atlas starts with, as card messages bring them.
constexpr const char* new_letters[] = {
    "Vi\u1EC7t Nam, c\u1EA3m \u01A1n nhi\u1EC1u",                    // Vietnamese
    "\u3042\u308A\u304C\u3068\u3046 \u65E5\u672C QSO",               // Japanese
    "\u05EA\u05D5\u05D3\u05D4 \u0634\u0643\u0631\u0627",             // Hebrew, Arabic
    "\u10DB\u10D0\u10D3\u10DA\u10DD\u10D1\u10D0 \u0D28\u0D28\u0D4D",  // Georgian, Malayalam
};

void print_atlas(const char* what, const AtlasFigures& a) {
  const double texels = static_cast<double>(a.width) * a.height;
  std::printf("%s: %d fonts, %d glyphs, atlas %d x %d = %.2f Mtexels: %.2f MiB on the GPU (%.2f MiB as RGBA)\n", what,
              a.fonts, a.glyphs, a.width, a.height, texels / 1e6, texels / (1024.0 * 1024.0),
              texels * 4.0 / (1024.0 * 1024.0));
}

void atlas_at(const FontFiles& files, float scale) {
  AtlasFigures a;
  const bench::Timing bake = bench::time_runs(7, [&] {
    ImFontAtlas atlas;
    add_program_fonts(atlas, files, scale);
    a = atlas_figures(atlas);
    forget_program_fonts(atlas);
  });
  const double texels = static_cast<double>(a.width) * a.height;
  print_atlas(("scale " + std::to_string(scale).substr(0, 3)).c_str(), a);
  const std::string what = "bake every family and size at scale " + std::to_string(scale).substr(0, 3);
  bench::report_timing(what.c_str(), bake, 1e3, "ms", "< 250 ms", bake.median < 0.250);
}

}  // namespace

int main() {
  bench::print_machine_load();
  FontFiles files;
  const double read = bench::best_seconds(5, [&] { files = read_program_font_files(); });
  bench::report("read the four font files", read * 1e3, "ms", "< 20 ms", read < 0.020);
  for (float scale : {1.0f, 1.5f, 2.0f}) atlas_at(files, scale);

  // A frame shows new letters; the next one bakes them in (faces of further scripts read and
  // their letters learnt the first time).
  {
    ImGuiContext* context = ImGui::CreateContext();
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
      add_program_fonts(*ImGui::GetIO().Fonts, files, 1.0f);
      for (const char* text : new_letters) (void)font_for_text(FontFamily::Proportional, 14.5f, text);
      runs.push_back(bench::best_seconds(1, [] { refresh_program_fonts(); }));
    }
    std::sort(runs.begin(), runs.end());
    print_atlas("after new letters, scale 1", atlas_figures(*ImGui::GetIO().Fonts));
    const bench::Timing t{runs.front(), runs[runs.size() / 2]};
    bench::report_timing("bake again for the letters a frame showed, scale 1", t, 1e3, "ms", "< 250 ms",
                         t.median < 0.250);
    ImGui::DestroyContext(context);
  }

  // Ordinary frames: every page of the sample data, after the first frame of each.
  auto clocks = std::make_shared<FakeClocks>();
  auto core = bench::make_demo_core(clocks);
  {
    Locked st = core->lock();
    open_sample_data(st, clocks->utc_now());
  }
  {
    bench::HeadlessWindow window;
    App app(core, std::nullopt, std::nullopt);
    int frames = 0;
    int bakes_first = 0;
    int bakes_after = 0;
    for (Page page : all_pages) {
      app.go_to_page(page);
      const int before = atlas_figures(*ImGui::GetIO().Fonts).bakes;
      window.frame(app, *clocks);
      window.frame(app, *clocks);
      bakes_first += atlas_figures(*ImGui::GetIO().Fonts).bakes - before;
      const int steady = atlas_figures(*ImGui::GetIO().Fonts).bakes;
      for (int i = 0; i < 100; ++i, ++frames) window.frame(app, *clocks);
      bakes_after += atlas_figures(*ImGui::GetIO().Fonts).bakes - steady;
    }
    std::printf("sample data, every page: %d bakes in the first two frames of the pages\n", bakes_first);
    bench::report(("bakes in " + std::to_string(frames) + " ordinary frames").c_str(), bakes_after, "", "0",
                  bakes_after == 0);
  }

  // The slideshow: the preview card's large text gets fonts of its sizes, at each scale; the
  // frame after the one that first draws them bakes.
  for (float scale : {1.0f, 2.0f}) {
    bench::HeadlessWindow shown;
    ImGui::GetIO().DisplayFramebufferScale = {scale, scale};
    App slideshow(core, std::nullopt, std::string("presentazione"));
    shown.frame(slideshow, *clocks);  // the atlas at the scale; the large sizes asked for
    const bench::Timing t = bench::time_runs(1, [&] { shown.frame(slideshow, *clocks); });
    const int bakes = atlas_figures(*ImGui::GetIO().Fonts).bakes;
    for (int i = 0; i < 100; ++i) shown.frame(slideshow, *clocks);
    const std::string what = "slideshow at scale " + std::to_string(scale).substr(0, 3);
    print_atlas(what.c_str(), atlas_figures(*ImGui::GetIO().Fonts));
    bench::report_timing((what + ": the frame that bakes its large text").c_str(), t, 1e3, "ms", "< 250 ms",
                         t.median < 0.250);
    const int after = atlas_figures(*ImGui::GetIO().Fonts).bakes - bakes;
    bench::report((what + ": bakes in the 100 frames after").c_str(), after, "", "0", after == 0);
  }
  return 0;
}
