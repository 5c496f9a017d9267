#pragma once
// Start-up: the command line, the data folder, the single-instance lock, the window and the
// creation of everything the window needs, in a fixed order.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/services.hpp"
#include "core/shared_state.hpp"
#include "i18n/tr.hpp"
#include "shell/window_shell.hpp"
#include "util/expected.hpp"

namespace quiravel {

// What start-up hands to the creation step.
struct StartOptions {
  std::filesystem::path data_dir;
  std::optional<std::filesystem::path> screenshot;  // present: a screenshot run
  std::optional<std::string> page;                  // the --pagina word as typed
  bool screenshot_mode = false;
  bool sample_data = false;
  Language language = Language::None;  // --lingua; None when not given or not known
};

// What the creation step started: the shared state once the worker runs on it (so a failure
// after that point still saves before the process ends).
struct Started {
  std::shared_ptr<SharedState> core;
};

// Fonts and theme, the eQSL client, the shared state, the language, the demo data when asked,
// the worker and the App, in that order. The client is built before anything else is: when it
// fails, nothing is started.
expected<std::unique_ptr<WindowClient>, std::string> create_app(const ShellContext& shell, StartOptions options,
                                                                const Services& services, Started& started);

// The program: returns the exit code of a run that ends before the window opens (the icon
// file, another copy holding the lock); every later end goes through the final save and
// `end_process`.
int run_main(int argc, char** argv);

}  // namespace quiravel
