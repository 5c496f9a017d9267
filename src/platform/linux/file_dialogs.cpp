// The dialogs in order of preference: the desktop portal (it shows the desktop's own dialog
// and works inside a sandbox), then zenity, then kdialog. A way that cannot show its dialog
// passes to the next; a cancel is final.
#include <functional>

#include "platform/child_process.hpp"
#include "platform/linux/dialog_commands.hpp"
#include "platform/linux/environment.hpp"
#include "platform/linux/portal_file_chooser.hpp"
#include "platform/linux/system_file_dialogs.hpp"
#include "platform/unavailable_file_dialogs.hpp"

namespace quiravel {
namespace {

using ArgvBuilder = std::function<std::vector<std::string>()>;

class LinuxFileDialogs final : public FileDialogs {
 public:
  explicit LinuxFileDialogs(LinuxDialogOptions options) : options_(std::move(options)) {}

  DialogResult open_file(const OpenFileRequest& request) override {
    return show({PortalDialogKind::OpenFile, request.title, request.filters, {}},
                [&] { return zenity_open_argv(request); }, [&] { return kdialog_open_argv(request); });
  }

  // None of these dialogs adds the type's extension to a name typed without one.
  DialogResult save_file(const SaveFileRequest& request) override {
    DialogResult r = show({PortalDialogKind::SaveFile, request.title, request.filters, request.proposed_name},
                          [&] { return zenity_save_argv(request); }, [&] { return kdialog_save_argv(request); });
    if (r && *r) *r = with_default_extension(std::move(**r), request);
    return r;
  }

  DialogResult pick_folder(const FolderRequest& request) override {
    return show({PortalDialogKind::PickFolder, request.title, {}, {}}, [&] { return zenity_folder_argv(request); },
                [&] { return kdialog_folder_argv(request); });
  }

 private:
  DialogResult show(const PortalDialogRequest& portal, const ArgvBuilder& zenity, const ArgvBuilder& kdialog) {
    if (options_.use_portal) {
      DialogResult r = portal_file_dialog(portal, options_.portal_call_timeout_ms);
      if (r) return r;
    }
    for (const auto& [program, argv] : {std::pair{&options_.zenity, &zenity}, std::pair{&options_.kdialog, &kdialog}}) {
      if (program->empty()) continue;
      DialogResult r = run_dialog_program(*program, (*argv)());
      if (r) return r;
    }
    return unexpected(DialogFailure::Unavailable);
  }

  static DialogResult run_dialog_program(const std::string& program, std::vector<std::string> argv) {
    argv.front() = program;
    const auto run = run_program(argv, RunOptions{.capture_stdout = true, .stdout_limit = 65536, .quiet_stderr = true});
    if (!run) return unexpected(DialogFailure::Unavailable);
    return read_dialog_answer(run->exit_code, run->out);
  }

  LinuxDialogOptions options_;
};

}  // namespace

std::unique_ptr<FileDialogs> make_linux_file_dialogs(LinuxDialogOptions options) {
  return std::make_unique<LinuxFileDialogs>(std::move(options));
}

std::unique_ptr<FileDialogs> make_system_file_dialogs() {
  if (!desktop_can_show_windows()) return make_unavailable_file_dialogs();
  return make_linux_file_dialogs({});
}

}  // namespace quiravel
