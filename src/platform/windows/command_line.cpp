/*
 * Rebuilds the arguments from the UTF-16 command line, since argv would arrive in the process's
 * code page.
 */
#include "platform/command_line.hpp"

#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "platform/windows/wide.hpp"

namespace quiravel {

std::vector<std::string> program_arguments(int /*argc*/, char** /*argv*/) {
  int count = 0;
  // The array is one block, released by a single LocalFree.
  const std::unique_ptr<LPWSTR, decltype(&LocalFree)> args(CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
  std::vector<std::string> out;
  if (!args) return out;
  // Starts at 1 to leave out the program name.
  for (int i = 1; i < count; ++i) out.push_back(win::narrow_replacing(args.get()[i]));
  return out;
}

}  // namespace quiravel
