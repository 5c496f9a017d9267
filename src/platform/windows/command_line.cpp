#include "platform/command_line.hpp"

#include <windows.h>
#include <shellapi.h>

#include <climits>
#include <cwchar>
#include <memory>

namespace quiravel {
namespace {

// UTF-8 of UTF-16 text; what is no UTF-16 (a lone surrogate) becomes U+FFFD.
std::string utf8_of(const wchar_t* text) {
  const std::size_t length = std::wcslen(text);
  if (length == 0 || length > INT_MAX) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  (void)WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

std::vector<std::string> program_arguments(int /*argc*/, char** /*argv*/) {
  int count = 0;
  const std::unique_ptr<LPWSTR, decltype(&LocalFree)> args(CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
  std::vector<std::string> out;
  if (!args) return out;
  for (int i = 1; i < count; ++i) out.push_back(utf8_of(args.get()[i]));
  return out;
}

}  // namespace quiravel
