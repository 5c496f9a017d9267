/*
 * Asks the system for the user's folders and for the program's own path, and gives none when the
 * system has no usable answer.
 */
#include <shlobj.h>
#include <windows.h>

#include <memory>

#include "platform/folders.hpp"
#include "platform/windows/known_folder.hpp"

namespace quiravel {
namespace win {

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
  PWSTR raw = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
  // The caller frees this string whether or not the call succeeded, so it is owned before the
  // result is tested.
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(raw, &CoTaskMemFree);
  if (FAILED(hr) || raw == nullptr || *raw == L'\0') return std::nullopt;
  return std::filesystem::path(raw);
}

}  // namespace win

std::optional<std::filesystem::path> user_data_home() { return win::known_folder(FOLDERID_RoamingAppData); }

std::optional<std::filesystem::path> user_documents_folder() { return win::known_folder(FOLDERID_Documents); }

std::optional<std::filesystem::path> program_file() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    // A result that fills the buffer was cut short, so the size doubles from 260 to 520 and on to
    // 33280, past the longest path the system can give, and there it stops.
    if (buffer.size() >= 32768) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace quiravel
