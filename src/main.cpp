// Quiravel: the program's entry point.
#include <cstdio>

int main() {
  std::fputs("Quiravel: the window is not built yet; run scripts/test for the test suite.\n", stderr);
  return 0;
}
