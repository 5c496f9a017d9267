#pragma once
// Everything one frame of the App needs from outside the App, and what it tells the window
// shell back. The window shell fills it from GLFW, OpenGL and the real platform services;
// tests fill it with fakes and drive the App in a headless ImGui context.

#include <optional>

#include "platform/clocks.hpp"
#include "widgets/textures.hpp"

namespace quiravel {

class FileDialogs;
class Opener;

// What a frame asks of the window shell.
struct WindowCommands {
  // Draw again after this many seconds at the latest (the smallest request of the frame wins);
  // without any request the window waits for input.
  std::optional<double> repaint_after;
  // Read the picture back after this frame is drawn; it comes as `screenshot` of a later frame.
  bool take_screenshot = false;
  // Switch full screen on or off.
  std::optional<bool> full_screen;
  // End the process with this code after the final save (a screenshot run's end).
  std::optional<int> exit_code;

  void repaint_within(double seconds) {
    if (!repaint_after || seconds < *repaint_after) repaint_after = seconds;
  }
};

struct FrameContext {
  Clocks& clocks;              // UTC and monotonic time
  FileDialogs& dialogs;        // native dialogs for the pending file actions
  Opener& opener;              // files, folders and web addresses in the system's programs
  TextureFactory& textures;
  std::optional<RgbaImage> screenshot;  // a picture asked for by an earlier frame
  bool full_screen = false;             // the window is in full screen now
  WindowCommands commands;
};

}  // namespace quiravel
