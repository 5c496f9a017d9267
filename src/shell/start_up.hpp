#pragma once
// Start-up: the command line, the data folder, the single-instance lock, the window and the
// creation of everything the window needs, in a fixed order.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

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

// The shared state read from the files, and the language chosen from them.
struct LoadedState {
  CoreState state;
  Language language = Language::Italian;
};

// The state files as start-up reads them: on a thread of its own, started before the window
// opens, so that they are read while the window and its OpenGL context are made. The thread
// first removes the temporary files a cut-off save left behind (only for the copy that holds
// the folder's lock), then reads the files and chooses the language; it puts nothing in force,
// so a window that cannot open still says so in Italian.
class StateLoad {
 public:
  StateLoad(const StartOptions& options, const Services& services, bool holds_lock);
  StateLoad(const StateLoad&) = delete;
  StateLoad& operator=(const StateLoad&) = delete;
  ~StateLoad();

  // Waits for the files; the state, or why it could not be made. Called once.
  expected<LoadedState, std::string> take();
  // Waits for the thread to finish.
  void wait();

 private:
  void run() noexcept;

  std::filesystem::path data_dir_;
  bool screenshot_mode_;
  Language language_;
  Services services_;
  bool holds_lock_;
  expected<LoadedState, std::string> result_;
  std::thread thread_;
};

// Fonts and theme, the eQSL client, then (once the files are read) the language, the shared
// state, the demo data when asked, the worker and the App, in that order. When the client
// cannot be built, nothing is started.
expected<std::unique_ptr<WindowClient>, std::string> create_app(const ShellContext& shell, StartOptions options,
                                                                StateLoad& load, const Services& services,
                                                                Started& started);

// The program: returns the exit code of a run that ends before the window opens (the icon
// file, another copy holding the lock); every later end goes through the final save and
// `end_process`.
int run_main(int argc, char** argv);

}  // namespace quiravel
