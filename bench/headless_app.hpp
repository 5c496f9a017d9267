#pragma once
// An App drawn in an ImGui context without a renderer: what a frame costs the UI thread
// before the GPU gets it.

#include <imgui.h>

#include <memory>
#include <optional>
#include <span>

#include "app/app.hpp"
#include "bench_util.hpp"
#include "platform/memory_password_store.hpp"
#include "platform/recording_opener.hpp"
#include "platform/scripted_file_dialogs.hpp"
#include "widgets/theme.hpp"

namespace quiravel::bench {

class NoTextures final : public TextureFactory {
 public:
  std::uint64_t create_texture(const RgbaImage& /*image*/, bool /*linear*/) override { return 0; }
  void destroy_texture(std::uint64_t /*id*/) override {}
};

class HeadlessWindow {
 public:
  HeadlessWindow() : context_(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = {1280.0f, 800.0f};
    io.DeltaTime = 1.0f / 60.0f;
    setup_fonts_and_style();
  }
  ~HeadlessWindow() { ImGui::DestroyContext(context_); }
  HeadlessWindow(const HeadlessWindow&) = delete;
  HeadlessWindow& operator=(const HeadlessWindow&) = delete;

  // `textures` makes the card pictures' textures; by default none can be made.
  void frame(App& app, Clocks& clocks, TextureFactory* textures = nullptr) {
    refresh_program_fonts();  // as the window shell does before each frame
    ImGui::NewFrame();
    FrameContext ctx{clocks, dialogs_, opener_, textures != nullptr ? *textures : textures_, std::nullopt, false, {}};
    app.update(ctx);
    ImGui::Render();
  }

  // The dialogs the frames' file actions get.
  ScriptedFileDialogs& dialogs() { return dialogs_; }

 private:
  ImGuiContext* context_;
  ScriptedFileDialogs dialogs_;
  RecordingOpener opener_;
  NoTextures textures_;
};

// Best time of one frame, in microseconds, after the page's first frame built its caches.
inline double steady_frame_us(HeadlessWindow& window, App& app, Clocks& clocks, Page page) {
  app.go_to_page(page);
  for (int i = 0; i < 3; ++i) window.frame(app, clocks);
  return best_seconds(2000, [&] { window.frame(app, clocks); }) * 1e6;
}

// The same as best and median, in seconds.
inline Timing steady_frames(HeadlessWindow& window, App& app, Clocks& clocks, Page page, int runs = 2000) {
  app.go_to_page(page);
  for (int i = 0; i < 3; ++i) window.frame(app, clocks);
  return time_runs(runs, [&] { window.frame(app, clocks); });
}

// A shared state in demo mode, so nothing is ever saved.
inline std::shared_ptr<SharedState> make_demo_core(std::shared_ptr<Clocks> clocks) {
  CoreState st;
  st.demo_mode = true;
  return std::make_shared<SharedState>(std::move(st),
                                       Services{std::move(clocks), std::make_shared<MemoryPasswordStore>(), {}});
}

// A change of the user's that rebuilds a table's rows; `round` alternates between two values.
struct RowChange {
  const char* name;
  void (*change)(App& app, int round);
};

// The best and median of twelve rounds of each change followed by `rebuild`, against the
// target of one frame (judged on the median).
template <class Rebuild>
void report_row_changes(App& app, std::span<const RowChange> changes, Rebuild rebuild, double target_ms) {
  const std::string target = "< " + std::to_string(static_cast<int>(target_ms)) + " ms";
  for (const RowChange& c : changes) {
    int round = 0;
    const Timing t = time_runs(12, [&] {
      c.change(app, round++);
      rebuild();
    });
    report_timing(c.name, t, 1e3, "ms", target.c_str(), t.median * 1e3 < target_ms);
  }
}

}  // namespace quiravel::bench
