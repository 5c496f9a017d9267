/*
 * Copies the arguments into owned strings byte for byte, without conversion.
 */
#include "platform/command_line.hpp"

namespace quiravel {

std::vector<std::string> program_arguments(int argc, char** argv) {
  std::vector<std::string> out;
  // With argc 0 or 1 the list stays empty.
  for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
  return out;
}

}  // namespace quiravel
