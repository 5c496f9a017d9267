#pragma once
// The Linux dialogs with their choices open, so tests can put stand-ins in place of the
// desktop portal and of the dialog programs.

#include <memory>
#include <string>

#include "platform/file_dialogs.hpp"

namespace quiravel {

struct LinuxDialogOptions {
  bool use_portal = true;              // ask the desktop portal on the session bus first
  unsigned portal_call_timeout_ms = 10000;  // for the call that opens the dialog, not for the user
  std::string zenity = "zenity";       // program names or paths; empty: not tried
  std::string kdialog = "kdialog";
};

std::unique_ptr<FileDialogs> make_linux_file_dialogs(LinuxDialogOptions options);

}  // namespace quiravel
