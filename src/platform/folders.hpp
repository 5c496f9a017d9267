#pragma once
// Folders of the user and of the program.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quiravel {

// What the folder rules read from the environment.
struct FolderEnv {
  std::optional<std::string> home;             // $HOME, else the password database
  std::optional<std::string> xdg_data_home;    // $XDG_DATA_HOME
  std::optional<std::string> xdg_config_home;  // $XDG_CONFIG_HOME
};

// The per-user application data folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share; none without a home folder.
std::optional<std::filesystem::path> data_home(const FolderEnv& env);

// Where the user-dirs file lies: $XDG_CONFIG_HOME/user-dirs.dirs (when absolute), else
// ~/.config/user-dirs.dirs.
std::optional<std::filesystem::path> user_dirs_file(const FolderEnv& env);

// The Documents folder: XDG_DOCUMENTS_DIR of the user-dirs text (its "$HOME/..." or absolute
// form; a value that names the home folder itself means "none"), else ~/Documents; none
// without a home folder.
std::optional<std::filesystem::path> documents_folder(const FolderEnv& env, std::string_view user_dirs_text);

// --- this process ------------------------------------------------------------------------

FolderEnv current_folder_env();
// data_home and documents_folder for the running user.
std::optional<std::filesystem::path> user_data_home();
std::optional<std::filesystem::path> user_documents_folder();
// The path of the running program file.
std::optional<std::filesystem::path> program_file();

}  // namespace quiravel
