/*
 * Reads variables through a buffer that grows to fit, and uses this for the check on windows.
 */
#include "platform/windows/environment.hpp"

#include <windows.h>

#include "platform/windows/wide.hpp"

namespace quiravel::win {

std::optional<std::string> env_value(const wchar_t* name) {
  std::wstring value(64, L'\0');
  for (;;) {
    // An empty variable also returns 0, so the old error is cleared to tell it from an unset one.
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // A 100-unit value first returns 101, then 100 on the retry.
    if (n < value.size()) {
      value.resize(n);
      return narrow(value);
    }
    value.resize(n);  // n counts the terminating zero here
  }
}

bool desktop_can_show_windows() {
  const auto headless = env_value(L"QUIRAVEL_HEADLESS");
  return !headless || headless->empty();
}

}  // namespace quiravel::win
