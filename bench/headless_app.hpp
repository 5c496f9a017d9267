#pragma once
// An App drawn in an ImGui context without a renderer: what a frame costs the UI thread
// before the GPU gets it.

#include <imgui.h>

#include <memory>
#include <optional>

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

  // `textures` makes the card pictures' textures; by default none can be made.
  void frame(App& app, Clocks& clocks, TextureFactory* textures = nullptr) {
    ImGui::NewFrame();
    FrameContext ctx{clocks, dialogs_, opener_, textures != nullptr ? *textures : textures_, std::nullopt, false, {}};
    app.update(ctx);
    ImGui::Render();
  }

 private:
  ImGuiContext* context_;
  ScriptedFileDialogs dialogs_;
  RecordingOpener opener_;
  NoTextures textures_;
};

}  // namespace quiravel::bench
