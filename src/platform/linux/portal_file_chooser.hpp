#pragma once
// The desktop portal's file chooser (org.freedesktop.portal.FileChooser) over D-Bus: the call
// returns a request object at once, and the user's answer arrives later as that object's
// Response signal.

#include <string>
#include <vector>

#include "platform/file_dialogs.hpp"

namespace quiravel {

enum class PortalDialogKind : std::uint8_t { OpenFile, SaveFile, PickFolder };

struct PortalDialogRequest {
  PortalDialogKind kind = PortalDialogKind::OpenFile;
  std::string title;
  std::vector<FileFilter> filters;
  std::string current_name;  // SaveFile: the proposed name
};

// Unavailable when there is no session bus, no portal, no file chooser in it (or, for a
// folder, one too old to pick folders), when the call that opens the dialog gets no answer
// within `call_timeout_ms`, or when the portal goes away before the user answered. The user
// may take as long as they like.
DialogResult portal_file_dialog(const PortalDialogRequest& request, unsigned call_timeout_ms);

}  // namespace quiravel
