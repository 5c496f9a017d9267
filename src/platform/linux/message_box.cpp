#include <cstdio>
#include <string>

#include "platform/child_process.hpp"
#include "platform/linux/dialog_commands.hpp"
#include "platform/linux/environment.hpp"
#include "platform/message_box.hpp"

namespace quiravel {

void show_message_box(std::string_view text) {
  const std::string line = "Quiravel: " + std::string(text) + "\n";
  (void)std::fwrite(line.data(), 1, line.size(), stderr);
  (void)std::fflush(stderr);
  if (!desktop_can_show_windows()) return;
  // Without zenity the line on standard error is all there is.
  (void)run_program(zenity_error_argv("Quiravel", text), RunOptions{.quiet_stderr = true});
}

}  // namespace quiravel
