#pragma once
// The system's own handle of the GLFW window, for the platform layer (an HWND on Windows).

struct GLFWwindow;

namespace quiravel {

// None where the platform layer needs no handle.
void* native_window(GLFWwindow* window) noexcept;

}  // namespace quiravel
