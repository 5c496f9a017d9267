#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/files.hpp"

namespace quiravel {
namespace {

std::error_code last_error() { return {static_cast<int>(GetLastError()), std::system_category()}; }

class Handle {
 public:
  explicit Handle(HANDLE h) noexcept : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  bool valid() const noexcept { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const noexcept { return h_; }
  // Closes now, reporting whether closing worked.
  bool close() noexcept {
    const BOOL ok = CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return ok != FALSE;
  }

 private:
  HANDLE h_;
};

}  // namespace

expected<std::string, ReadFailure> read_whole_file(const std::filesystem::path& path, std::size_t spare_capacity) {
  return read_whole_file_capped(path, SIZE_MAX - spare_capacity, spare_capacity);
}

expected<std::string, ReadFailure> read_whole_file_capped(const std::filesystem::path& path, std::size_t max_bytes,
                                                          std::size_t spare_capacity) {
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD e = GetLastError();
    return unexpected(e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? ReadFailure::Missing
                                                                              : ReadFailure::Unreadable);
  }
  LARGE_INTEGER size{};
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size)) {
    return unexpected(ReadFailure::Unreadable);
  }
  const auto stated = static_cast<std::size_t>(size.QuadPart > 0 ? size.QuadPart : 0);
  if (stated > max_bytes) return unexpected(ReadFailure::TooLarge);
  std::string bytes;
  bytes.reserve(stated + spare_capacity);
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) return unexpected(ReadFailure::Unreadable);
    if (n == 0) break;
    // The file may have grown since its size was read.
    if (n > max_bytes - bytes.size()) return unexpected(ReadFailure::TooLarge);
    if (bytes.capacity() - bytes.size() < n + spare_capacity) {
      bytes.reserve(std::min(2 * (bytes.size() + n), max_bytes) + spare_capacity);
    }
    bytes.append(buffer, n);
  }
  return bytes;
}

expected<void, std::error_code> write_file_synced(const std::filesystem::path& path, const FileProducer& produce) {
  Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return unexpected(last_error());
  std::error_code failed;
  produce([&](std::string_view bytes) {
    for (std::size_t done = 0; !failed && done < bytes.size();) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
      DWORD n = 0;
      if (!WriteFile(file.get(), bytes.data() + done, chunk, &n, nullptr)) {
        failed = last_error();
      } else {
        done += n;
      }
    }
    return !failed;
  });
  if (failed) return unexpected(failed);
  if (!FlushFileBuffers(file.get())) return unexpected(last_error());
  if (!file.close()) return unexpected(last_error());
  return {};
}

expected<void, std::error_code> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // std::rename does not replace an existing file here; this does, and returns only once the
  // move is on the disk.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return unexpected(last_error());
  }
  return {};
}

}  // namespace quiravel
