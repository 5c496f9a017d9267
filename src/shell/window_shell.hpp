#pragma once
// The window shell: a GLFW window with an OpenGL 3.3 core context, Dear ImGui with its GLFW and
// OpenGL3 backends, and the event loop that calls the client once per frame. The loop sleeps
// in glfwWaitEventsTimeout until input arrives, another thread wakes it, or the next repaint
// the last frame asked for is due, so an idle window uses no CPU between its repaints.

#include <functional>
#include <memory>
#include <string>

#include "app/frame_context.hpp"
#include "shell/options.hpp"
#include "util/expected.hpp"

namespace quiravel {

struct WindowDescription {
  std::string title = "Quiravel";
  WindowSize size = default_window_size;
  WindowSize min_size = min_window_size;
  RgbaImage icon;  // empty: no icon
  // A screenshot run: the window does not take the focus when it opens or shows, and its
  // frames follow one another without waiting for input.
  bool screenshot_run = false;
};

// What the window shell hands to the creation step.
struct ShellContext {
  // Asks for a frame soon. Safe from any thread at any time: it does nothing once the window
  // shell is shutting down.
  std::function<void()> repaint;
};

// The program as the window shell sees it: one call per frame, one when the window closes.
class WindowClient {
 public:
  virtual ~WindowClient() = default;
  virtual void frame(FrameContext& ctx) = 0;
  // The window was closed by the user (or a termination signal).
  virtual void on_exit() = 0;
  // The process is about to end for another reason (a screenshot run's end, a failure after
  // the client was made): save what is marked changed.
  virtual void final_save() = 0;
};

using CreateClient = std::function<expected<std::unique_ptr<WindowClient>, std::string>(const ShellContext&)>;

// Services the frames use that the shell does not make itself.
struct ShellServices {
  Clocks& clocks;
  FileDialogs& dialogs;
  Opener& opener;
};

// Opens the window and runs it until it is closed. Returns after `on_exit` once the window
// closed; an error text when the window cannot be opened or `create` fails. When a frame asks
// to end the process, calls `final_save` and ends it with that code (never returns).
expected<void, std::string> run_window(const WindowDescription& description, const ShellServices& services,
                                       const CreateClient& create);

}  // namespace quiravel
