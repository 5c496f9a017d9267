/*
 * Reads the arguments from left to right into a CommandLine, turning option values into paths,
 * sizes, a language or plain text as it goes. Malformed input raises no error here: a bad size or
 * a missing value leaves its field unset, and an unknown word is passed over. The data folder is
 * settled in a separate step, from the parsed --dati value and two fallbacks supplied by the
 * caller.
 */
#include "shell/options.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "app/language_choice.hpp"
#include "model/paths.hpp"

namespace quiravel {
namespace {

// The whole text as a number; an optional "+" sign is taken as well as "-".
std::optional<float> parse_float(std::string_view text) {
  // from_chars takes no "+", so one is dropped: "+1280" reads as 1280, while "+-5" keeps its sign
  // and fails.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  float value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<WindowSize> parse_window_size(std::string_view text) {
  const auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = parse_float(text.substr(0, x));
  const auto h = parse_float(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  // "inf" and "nan" parse as floats, so they are stopped before the clamp; "800x20000" passes and
  // becomes 1000 x 16384.
  if (!std::isfinite(*w) || !std::isfinite(*h) || *w <= 0 || *h <= 0) return std::nullopt;
  return WindowSize{std::clamp(*w, min_window_size.width, max_window_size.width),
                    std::clamp(*h, min_window_size.height, max_window_size.height)};
}

CommandLine parse_command_line(std::span<const std::string_view> args) {
  CommandLine out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view opt = args[i];
    if (opt == "--esempio") {
      out.sample_data = true;
      continue;
    }
    const bool has_value = i + 1 < args.size();
    const std::string_view value = has_value ? args[i + 1] : std::string_view{};
    if (opt == "--dati") {
      out.data_dir = has_value ? std::optional(path_from_utf8(value)) : std::nullopt;
    } else if (opt == "--lingua") {
      out.language = has_value ? parse_language_code(value) : Language::None;
    } else if (opt == "--pagina") {
      out.page = has_value ? std::optional<std::string>(value) : std::nullopt;
    } else if (opt == "--misura") {
      out.size = has_value ? parse_window_size(value) : std::nullopt;
    } else if (opt == "--screenshot") {
      out.screenshot = has_value ? std::optional(path_from_utf8(value)) : std::nullopt;
    } else if (opt == "--salva-icona") {
      if (!has_value) continue;  // nothing to write to: the option does nothing
      out.icon_file = path_from_utf8(value);
      return out;
    } else {
      continue;  // not an option: skipped
    }
    // Skipping the value keeps it from being read as an option: "--dati --esempio" names a folder
    // and leaves sample_data false.
    ++i;  // the value was consumed
  }
  return out;
}

std::filesystem::path settle_data_dir(const std::optional<std::filesystem::path>& given,
                                      const std::optional<std::filesystem::path>& app_data,
                                      const std::filesystem::path& temp_dir) {
  // A given folder is used as it is, with no "Quiravel" added.
  if (given) return *given;
  return (app_data ? *app_data : temp_dir) / "Quiravel";
}

}  // namespace quiravel
