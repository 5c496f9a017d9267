// Loaded into the real program with LD_PRELOAD by bench_startup: when the program puts its
// first frame on the screen, prints the monotonic clock's reading and ends the process, so the
// benchmark can tell how long the program took from its start to its first frame.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

struct GLFWwindow;

extern "C" void glfwSwapBuffers(GLFWwindow* window) {
  using Swap = void (*)(GLFWwindow*);
  static const auto real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glfwSwapBuffers"));
  if (real != nullptr) real(window);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("first-frame %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
  std::fflush(stdout);
  _exit(0);
}
