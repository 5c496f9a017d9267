#include "shell/native_window.hpp"

namespace quiravel {

void* native_window(GLFWwindow* /*window*/) noexcept { return nullptr; }

}  // namespace quiravel
