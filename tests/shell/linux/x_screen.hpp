#pragma once
// An X display of a test's own, and what it shows of a window, read back with Xlib. Xlib stays
// out of the tests' own files: its macros (None, Bool, Status) clash with GoogleTest's names.

#include <sys/types.h>

#include <string>

#include "screenshot_check.hpp"

namespace quiravel {

// A fresh Xvfb, so that the windows of the tests running beside it neither take the keyboard
// nor cover the window being read. `name()` is empty when it could not start.
class OwnDisplay {
 public:
  OwnDisplay();
  ~OwnDisplay();
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;
  const std::string& name() const noexcept { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

class XScreen {
 public:
  explicit XScreen(const std::string& display);
  ~XScreen();
  XScreen(const XScreen&) = delete;
  XScreen& operator=(const XScreen&) = delete;

  bool open() const noexcept { return display_ != nullptr; }
  // The window's picture as it stands on the screen; empty when it cannot be read.
  Picture grab(unsigned long window) const;

 private:
  void* display_ = nullptr;
};

}  // namespace quiravel
