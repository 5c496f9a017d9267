#include "platform/process_exit.hpp"

#include <cstdio>
#include <cstdlib>

namespace quiravel {

void end_process(int code) noexcept {
  // std::cout and std::cerr write through to the C streams (the default stdio sync), so
  // flushing these is enough.
  (void)std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace quiravel
