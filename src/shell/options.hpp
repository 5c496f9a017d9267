#pragma once
// The command line of the program: what each option sets, and the data folder it settles on.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "i18n/tr.hpp"

namespace quiravel {

// Inner size of the window in points.
struct WindowSize {
  float width = 0;
  float height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

inline constexpr WindowSize default_window_size{1280, 800};
inline constexpr WindowSize min_window_size{1000, 600};
inline constexpr WindowSize max_window_size{16384, 16384};

// What the command line asked for. Options are compared as whole arguments; the value of an
// option is always the next argument, whatever it looks like; unknown arguments are skipped;
// an option given again replaces the earlier one, and an option without its value (the last
// argument) is left unset.
struct CommandLine {
  std::optional<std::filesystem::path> data_dir;     // --dati
  Language language = Language::None;                // --lingua, by parse_language_code
  std::optional<std::string> page;                   // --pagina, exactly as typed
  std::optional<WindowSize> size;                    // --misura, by parse_window_size
  bool sample_data = false;                          // --esempio
  std::optional<std::filesystem::path> screenshot;   // --screenshot
  // --salva-icona: the icon file is written at once and the program ends; reading stops at
  // this option, so nothing after it counts.
  std::optional<std::filesystem::path> icon_file;
};

// `args` are the arguments after the program name.
CommandLine parse_command_line(std::span<const std::string_view> args);

// "<width>x<height>", split at the first lower-case "x", both parts read whole as numbers.
// A part that is not a number, not finite or not above zero gives no size; others are kept
// within min_window_size .. max_window_size.
std::optional<WindowSize> parse_window_size(std::string_view text);

// The data folder: the one given, else <application data>/Quiravel, else <temp>/Quiravel.
std::filesystem::path settle_data_dir(const std::optional<std::filesystem::path>& given,
                                      const std::optional<std::filesystem::path>& app_data,
                                      const std::filesystem::path& temp_dir);

}  // namespace quiravel
