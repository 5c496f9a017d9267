#pragma once
// What the core needs of the operating system, handed in once so tests can use fakes.

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/clocks.hpp"
#include "platform/password_store.hpp"

namespace quiravel {

struct Services {
  std::shared_ptr<Clocks> clocks;
  std::shared_ptr<PasswordStore> passwords;
  // The user's Documents folder; none when the system names none.
  std::optional<std::filesystem::path> documents_dir;
};

// The real clocks, the desktop keyring and the user's Documents folder.
Services system_services();

}  // namespace quiravel
