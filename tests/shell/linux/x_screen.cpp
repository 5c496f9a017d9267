/*
 * Starts a private Xvfb and copies a window's pixels out of it as RGBA. The constructor of
 * OwnDisplay blocks until the server reports its number through a pipe, and that number becomes
 * the display name an XScreen connects to. The grab then reads the window's rectangle from the
 * root and splits each pixel by the image's colour masks. Failures leave an empty name, a null
 * connection or an empty picture, so callers check those. The server is stopped and reaped when
 * its OwnDisplay ends.
 */
#include "x_screen.hpp"

#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// After GoogleTest (through the header): Xlib's macros must not reach its declarations.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace quiravel {
namespace {

// Moves the mask down to bit 0 and the pixel by as much: mask 0xFF0000 on 0x123456 shifts by 16
// and gives 0x12. A zero mask gives 0.
unsigned char channel(unsigned long pixel, unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return static_cast<unsigned char>((pixel >> shift) & mask);
}

}  // namespace

OwnDisplay::OwnDisplay() {
  int fds[2];
  if (pipe(fds) != 0) return;
  // Xvfb writes the number of the display it took to descriptor 3 once it accepts clients.
  std::vector<std::string> text{"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"};
  std::vector<char*> argv;
  for (std::string& a : text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);  // first: it may be descriptor 3 itself
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must close before the reading: otherwise a server that dies early would
  // never produce end of file, and the loop would hang.
  close(fds[1]);
  std::string number;
  char c = 0;
  while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

OwnDisplay::~OwnDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

XScreen::XScreen(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

XScreen::~XScreen() {
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

Picture XScreen::grab(unsigned long window) const {
  Picture p;
  auto* display = static_cast<Display*>(display_);
  XWindowAttributes a;
  if (display == nullptr || XGetWindowAttributes(display, window, &a) == 0) return p;
  // From the root window: what is on the screen, whoever drew it.
  int x = 0;
  int y = 0;
  Window child = 0;
  const Window root = DefaultRootWindow(display);
  // Turns the window's own corner into root coordinates, since XGetImage below reads from the
  // root. The rectangle has to lie within the screen.
  XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
  XImage* image = XGetImage(display, root, x, y, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return p;
  // Sizes are set only once the image exists, so a failed read returns an empty picture.
  p.width = a.width;
  p.height = a.height;
  p.rgba.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
  for (int j = 0; j < p.height; ++j) {
    for (int i = 0; i < p.width; ++i) {
      const unsigned long px = XGetPixel(image, i, j);
      unsigned char* out =
          &p.rgba[(static_cast<std::size_t>(j) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(i)) * 4];
      out[0] = channel(px, image->red_mask);
      out[1] = channel(px, image->green_mask);
      out[2] = channel(px, image->blue_mask);
      out[3] = 255;
    }
  }
  XDestroyImage(image);
  return p;
}

}  // namespace quiravel
