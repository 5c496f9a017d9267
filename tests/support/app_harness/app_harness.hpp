#pragma once
// An App driven frame by frame in a headless ImGui context, with virtual clocks, scripted
// dialogs, a recording opener and textures that are only counted.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "imgui_driver.hpp"
#include "platform/recording_opener.hpp"
#include "platform/scripted_file_dialogs.hpp"
#include "ui_fixture.hpp"

namespace quiravel::testing {

class CountingTextures final : public TextureFactory {
 public:
  std::uint64_t create_texture(const RgbaImage& /*image*/, bool /*linear*/) override { return ++made; }
  void destroy_texture(std::uint64_t /*id*/) override { ++destroyed; }
  std::uint64_t made = 0;
  std::uint64_t destroyed = 0;
};

// Runs a log import's work at once, inside the frame that starts it, so the frames of a test
// see its result without waiting for a thread.
inline LogImportStart import_at_once() {
  return [](std::shared_ptr<LogImportTask> task) { run_log_import(*task); };
}

class AppHarness {
 public:
  explicit AppHarness(std::optional<std::string> page_word = std::nullopt,
                      std::optional<std::filesystem::path> screenshot = std::nullopt,
                      const DriverOptions& driver_options = {})
      : AppHarness(std::make_shared<FakeClocks>(), nullptr, std::move(page_word), std::move(screenshot),
                   driver_options) {}

  // An App over a state of the test's own (null: the in-memory demo state of make_core).
  AppHarness(std::shared_ptr<FakeClocks> clock, std::shared_ptr<SharedState> state,
             std::optional<std::string> page_word = std::nullopt,
             std::optional<std::filesystem::path> screenshot = std::nullopt, const DriverOptions& driver_options = {})
      : clocks(std::move(clock)),
        core(state ? std::move(state) : make_core(clocks)),
        driver(driver_options),
        app(core, std::move(screenshot), page_word) {
    app.log_import = LogImporter(import_at_once());
    driver.ui(
        [this] {
          FrameContext ctx{*clocks, dialogs, opener, textures, std::move(picture), false, {}};
          picture.reset();
          app.update(ctx);
          commands = ctx.commands;
        },
        false);
  }

  // Runs `f` with the shared state locked.
  template <class F>
  auto with_state(F f) {
    Locked state = core->lock();
    return f(state);
  }

  std::shared_ptr<FakeClocks> clocks;
  std::shared_ptr<SharedState> core;
  ScriptedFileDialogs dialogs;
  RecordingOpener opener;
  CountingTextures textures;
  ImguiDriver driver;
  App app;
  std::optional<RgbaImage> picture;  // handed to the next frame as a screenshot
  WindowCommands commands;           // what the last frame asked for
};

// The calls of the table rows drawn in the last frame, top to bottom.
inline std::vector<std::string> drawn_rows(const AppHarness& h) {
  std::vector<std::string> calls;
  for (const WidgetRecord& w : h.driver.widgets().records()) {
    if (w.kind == WidgetKind::Row && w.name.find('|') != std::string::npos) calls.push_back(w.label);
  }
  return calls;
}

// Clicks the tick box named `key` (the row behind it carries the same name).
inline bool click_tick_box(AppHarness& h, const std::string& key) {
  for (const WidgetRecord& w : h.driver.widgets().records()) {
    if (w.kind == WidgetKind::Checkbox && w.name == key) {
      h.driver.click_at(w.centre());
      return true;
    }
  }
  return false;
}

}  // namespace quiravel::testing
