#pragma once
// File dialogs for a run with nobody in front of it: every dialog is Unavailable.

#include <memory>

#include "platform/file_dialogs.hpp"

namespace quiravel {

std::unique_ptr<FileDialogs> make_unavailable_file_dialogs();

}  // namespace quiravel
