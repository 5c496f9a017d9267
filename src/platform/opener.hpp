#pragma once
// Opening a file, a folder or a web page with the desktop's own programs (the file manager,
// the PDF viewer, the browser). The program started is never waited for.

#include <filesystem>
#include <string_view>

namespace quiravel {

class Opener {
 public:
  virtual ~Opener() = default;
  // Opens an absolute path with its default program. Returns false when the path is refused
  // (relative, empty, or holding a NUL or a line break) or nothing could be started (on
  // Windows, where the shell opens it on a thread of its own, when that thread could not
  // start); callers may ignore the result.
  virtual bool open_path(const std::filesystem::path& path) = 0;
  // Opens an https address in the default browser. Returns false when the address is refused
  // (see `is_openable_web_address`) or nothing could be started.
  virtual bool open_web_address(std::string_view url) = 0;
};

// Whether `url` may be handed to the browser: "https://" (any case) followed by a host, and no
// byte that is a control character, a space or outside ASCII.
bool is_openable_web_address(std::string_view url) noexcept;

// Whether `path` may be handed to the desktop's opener: absolute, and free of NUL and
// line-break bytes.
bool is_openable_path(const std::filesystem::path& path) noexcept;

// The desktop's opener (xdg-open on Linux).
class SystemOpener final : public Opener {
 public:
  bool open_path(const std::filesystem::path& path) override;
  bool open_web_address(std::string_view url) override;
};

// Opens a file or folder with the system opener; a failure is dropped.
void open_in_explorer(const std::filesystem::path& path);

}  // namespace quiravel
