/*
 * Gives platform code the Win32 handle behind a GLFW window, or null for null.
 */
#include "shell/native_window.hpp"

#define GLFW_INCLUDE_NONE
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

namespace quiravel {

void* native_window(GLFWwindow* window) noexcept { return window != nullptr ? glfwGetWin32Window(window) : nullptr; }

}  // namespace quiravel
