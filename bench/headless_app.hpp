#pragma once
// An App drawn in an ImGui context without a renderer: what a frame costs the UI thread
// before the GPU gets it.

#include <imgui.h>

#include <memory>
#include <optional>

#include "bench_util.hpp"
#include "platform/recording_opener.hpp"
#include "platform/scripted_file_dialogs.hpp"
#include "ui/app.hpp"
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

  void frame(App& app, Clocks& clocks) {
    ImGui::NewFrame();
    FrameContext ctx{clocks, dialogs_, opener_, textures_, std::nullopt, false, {}};
    app.update(ctx);
    ImGui::Render();
  }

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

}  // namespace quiravel::bench
