// Opening through xdg-open, which hands the path or address to the desktop's default program.
// An absolute path starts with "/" and an accepted address with "https://", so neither can be
// taken for one of its options.
#include "platform/child_process.hpp"
#include "platform/opener.hpp"

namespace quiravel {

bool SystemOpener::open_path(const std::filesystem::path& path) {
  if (!is_openable_path(path)) return false;
  return start_program({"xdg-open", path.native()}).has_value();
}

bool SystemOpener::open_web_address(std::string_view url) {
  if (!is_openable_web_address(url)) return false;
  return start_program({"xdg-open", std::string(url)}).has_value();
}

void open_in_explorer(const std::filesystem::path& path) { (void)SystemOpener().open_path(path); }

}  // namespace quiravel
