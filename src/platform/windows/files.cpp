// Files through the system's own calls, each given the long form of its path. Another program
// that holds a file open without sharing it (a backup tool, a synchronising client, a virus
// scanner) usually lets go within moments: such a refusal is tried again for a short while
// before it counts as a failure.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/files.hpp"
#include "platform/windows/long_path.hpp"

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

bool held_by_another_program(DWORD error) noexcept {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// A file that another program holds open cannot be replaced by a move either; the system says
// "access denied" then.
bool held_or_refused(DWORD error) noexcept { return held_by_another_program(error) || error == ERROR_ACCESS_DENIED; }

// Runs `attempt` (true on success, GetLastError set on failure) again while the failure is one
// that `passing` tells to be another program's hold, for up to about two seconds.
template <class Attempt>
bool patiently(Attempt attempt, bool (*passing)(DWORD) = held_by_another_program) {
  constexpr auto pause = std::chrono::milliseconds(50);
  constexpr int tries = 40;
  for (int i = 1;; ++i) {
    if (attempt()) return true;
    const DWORD error = GetLastError();
    if (i == tries || !passing(error)) return false;
    std::this_thread::sleep_for(pause);
    SetLastError(error);
  }
}

HANDLE open_patiently(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
  HANDLE h = INVALID_HANDLE_VALUE;
  (void)patiently([&] {
    h = CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h != INVALID_HANDLE_VALUE;
  });
  return h;
}

// Opens an existing file for reading, or says why it cannot be read.
expected<HANDLE, ReadFailure> open_for_reading(const std::filesystem::path& path) {
  const HANDLE h = open_patiently(win::long_form(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    return unexpected(e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? ReadFailure::Missing
                                                                              : ReadFailure::Unreadable);
  }
  return h;
}

}  // namespace

expected<std::string, ReadFailure> read_whole_file(const std::filesystem::path& path, std::size_t spare_capacity) {
  return read_whole_file_capped(path, SIZE_MAX - spare_capacity, spare_capacity);
}

expected<std::string, ReadFailure> read_whole_file_capped(const std::filesystem::path& path, std::size_t max_bytes,
                                                          std::size_t spare_capacity) {
  const auto opened = open_for_reading(path);
  if (!opened) return unexpected(opened.error());
  Handle file(*opened);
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

expected<std::string, ReadFailure> read_file_start(const std::filesystem::path& path, std::size_t max_bytes) {
  const auto opened = open_for_reading(path);
  if (!opened) return unexpected(opened.error());
  Handle file(*opened);
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return unexpected(ReadFailure::Unreadable);
  std::string bytes(max_bytes, '\0');
  std::size_t got = 0;
  while (got < max_bytes) {
    DWORD n = 0;
    const auto want = static_cast<DWORD>(std::min<std::size_t>(max_bytes - got, 1u << 30));
    if (!ReadFile(file.get(), bytes.data() + got, want, &n, nullptr)) return unexpected(ReadFailure::Unreadable);
    if (n == 0) break;
    got += n;
  }
  bytes.resize(got);
  return bytes;
}

expected<void, std::error_code> write_file_synced(const std::filesystem::path& path, const FileProducer& produce) {
  Handle file(open_patiently(win::long_form(path), GENERIC_WRITE, 0, CREATE_ALWAYS));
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
  const std::wstring source = win::long_form(from);
  const std::wstring target = win::long_form(to);
  if (!patiently([&] {
        return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
      }, held_or_refused)) {
    return unexpected(last_error());
  }
  return {};
}

PathKind path_kind(const std::filesystem::path& path) noexcept try {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(win::long_form(path).c_str(), GetFileExInfoStandard, &data)) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? PathKind::Missing : PathKind::Other;
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::Folder;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) return PathKind::Other;
  return PathKind::File;
} catch (...) {
  return PathKind::Other;
}

expected<void, std::error_code> create_folders(const std::filesystem::path& folder) noexcept try {
  const std::wstring full = win::long_form(folder);
  // Below the part that names the volume ("\\?\C:" or "\\?\UNC\server\share"), each folder
  // from the top down.
  std::size_t at = full.find(L'\\', 4);
  if (full.starts_with(L"\\\\?\\UNC\\")) {
    const std::size_t server = full.find(L'\\', 8);
    at = server == std::wstring::npos ? server : full.find(L'\\', server + 1);
  }
  while (at != std::wstring::npos && at + 1 < full.size()) {
    at = full.find(L'\\', at + 1);
    const std::wstring part = full.substr(0, at);
    if (CreateDirectoryW(part.c_str(), nullptr)) continue;
    const DWORD e = GetLastError();
    const DWORD attributes = GetFileAttributesW(part.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return unexpected(std::error_code(static_cast<int>(e), std::system_category()));
    }
  }
  return {};
} catch (...) {
  return unexpected(std::make_error_code(std::errc::not_enough_memory));
}

bool remove_file(const std::filesystem::path& path) noexcept try {
  const std::wstring full = win::long_form(path);
  if (patiently([&] { return DeleteFileW(full.c_str()) != FALSE; })) return true;
  const DWORD e = GetLastError();
  return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
} catch (...) {
  return false;
}

std::vector<std::filesystem::path> files_in_folder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  const std::wstring pattern = win::long_form(folder) + L"\\*";
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return out;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0) {
      out.emplace_back(std::wstring(found.cFileName));
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return out;
}

}  // namespace quiravel
