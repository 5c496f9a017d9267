/*
 * Takes the program from its arguments to a running window and ends the process. run_main settles
 * the options and the instance lock, then starts a StateLoad, whose thread reads the state files
 * while run_window opens the window. Once the window is up, run_window calls create_app, which
 * waits for that thread, wraps the state in a SharedState, starts the worker on it and returns the
 * App behind the WindowClient interface. Errors travel back as text to run_main, which saves what
 * was started and ends with code 1.
 */
#include "shell/start_up.hpp"

#include <string_view>
#include <system_error>
#include <vector>

#include "app/app.hpp"
#include "app/language_choice.hpp"
#include "build_config.hpp"
#include "client/client.hpp"
#include "core/accounts.hpp"
#include "core/state_files.hpp"
#include "demo/demo.hpp"
#include "jobs/worker.hpp"
#include "logo/logo.hpp"
#include "platform/command_line.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/instance_lock.hpp"
#include "platform/keep_awake.hpp"
#include "platform/message_box.hpp"
#include "platform/opener.hpp"
#include "platform/process_exit.hpp"
#include "platform/termination.hpp"
#include "shell/options.hpp"
#include "widgets/theme.hpp"

namespace quiravel {
namespace {

// The App as the window shell drives it.
class AppClient final : public WindowClient {
 public:
  explicit AppClient(App app) : app_(std::move(app)) {}
  void frame(FrameContext& ctx) override { app_.update(ctx); }
  void on_exit() override { app_.on_exit(); }
  void final_save() override { app_.final_save(); }

 private:
  App app_;
};

std::filesystem::path temporary_folder() {
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : tmp;
}

WindowDescription describe_window(const CommandLine& command_line) {
  WindowDescription d;
  d.size = command_line.size.value_or(default_window_size);
  // Must match the size rendered on the next line, since GLFW reads width x height pixels from the
  // buffer.
  d.icon.width = d.icon.height = 64;
  d.icon.pixels = render_logo(64);
  d.screenshot_run = command_line.screenshot.has_value();
  return d;
}

}  // namespace

// result_ starts as an empty error until run() replaces it. The thread starts in the body, when
// the members it uses are initialised, and works on copies held by this object.
StateLoad::StateLoad(const StartOptions& options, const Services& services, bool holds_lock)
    : data_dir_(options.data_dir),
      screenshot_mode_(options.screenshot_mode),
      language_(options.language),
      services_(services),
      holds_lock_(holds_lock),
      result_(unexpected(std::string())) {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // thread_ stays unjoinable here, so wait() returns at once.
    run();  // no thread to be had: the files are read here and now
  }
}

// Destroying a std::thread that is still joinable would end the program through std::terminate,
// and the thread uses this object's members.
StateLoad::~StateLoad() { wait(); }

void StateLoad::wait() {
  if (thread_.joinable()) thread_.join();
}

// An exception leaving a thread function would end the program, so it becomes error text in
// result_ instead. That field has no mutex: take() joins the thread before it reads.
void StateLoad::run() noexcept {
  try {
    if (holds_lock_) remove_leftover_temporaries(data_dir_);
    CoreState state = load_core_files(data_dir_, screenshot_mode_, services_);
    // A language from the command line wins over the saved setting, which must be read before
    // state is moved on the next line.
    const Language language = language_ != Language::None ? language_ : choose_language(state.settings.language);
    result_ = LoadedState{open_active_account(std::move(state), services_), language};
  } catch (const std::exception& e) {
    result_ = unexpected(std::string(e.what()));
  } catch (...) {
    result_ = unexpected(std::string("?"));
  }
}

expected<LoadedState, std::string> StateLoad::take() {
  wait();
  return std::move(result_);
}

expected<std::unique_ptr<WindowClient>, std::string> create_app(const ShellContext& shell, StartOptions options,
                                                                StateLoad& load, const Services& services,
                                                                Started& started) {
  setup_fonts_and_style();
  auto client = new_client(build::service_url);
  if (!client) return unexpected(std::move(client.error()));
  // The first frame waits for the state files, read meanwhile on their own thread.
  auto loaded = load.take();
  if (!loaded) return unexpected(std::move(loaded.error()));
  set_language(loaded->language);
  auto core = std::make_shared<SharedState>(std::move(loaded->state), services);
  {
    Locked locked = core->lock();
    report_unopened_account(locked);
  }
  if (options.sample_data) {
    Locked locked = core->lock();
    save_dirty_state(locked);
    open_sample_data(locked, services.clocks->utc_now());
  }
  try {
    spawn_worker(std::move(*client), core, WorkerEnv{make_system_keep_awake(), shell.repaint});
  } catch (const std::system_error& e) {
    return unexpected(std::string(e.what()));
  }
  // Set only once the worker runs, and before core is moved into App; run_main saves through it if
  // run_window reports an error.
  started.core = core;
  App app(std::move(core), std::move(options.screenshot), options.page);
  app.thumbnail_loader = loader_thread(shell.repaint);
  return std::make_unique<AppClient>(std::move(app));
}

int run_main(int argc, char** argv) {
  install_termination_handlers();
  const std::vector<std::string> arguments = program_arguments(argc, argv);
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  const CommandLine command_line = parse_command_line(args);
  // This run ends before the data folder or the lock is touched.
  if (command_line.icon_file) return write_file_synced(*command_line.icon_file, build_icon_file()) ? 0 : 1;

  StartOptions options;
  options.data_dir = settle_data_dir(command_line.data_dir, user_data_home(), temporary_folder());
  options.screenshot = command_line.screenshot;
  options.screenshot_mode = command_line.screenshot.has_value();
  options.page = command_line.page;
  options.sample_data = command_line.sample_data;
  options.language = command_line.language;

  InstanceLock lock;
  // A screenshot run takes no lock, so it can run beside an open window. Otherwise only
  // HeldByAnother stops the run; with any other state it goes on, and held() tells StateLoad
  // whether it may remove leftover files.
  if (!options.screenshot_mode) {
    (void)create_folders(options.data_dir);  // a failure shows up later, if at all
    lock = InstanceLock::take(options.data_dir / "aperto.lock");
    if (lock.state() == LockState::HeldByAnother) {
      show_message_box(tr("Il programma è già aperto. Cerca la sua finestra nella barra delle applicazioni."));
      return 0;
    }
  }
  const Services services = system_services();
  // A safe write that was cut off (a crash, a power cut) left its temporary file behind. Only
  // the copy that holds the lock knows that no other copy is writing there.
  StateLoad load(options, services, lock.held());
  const std::unique_ptr<FileDialogs> dialogs = make_system_file_dialogs();
  SystemOpener opener;
  Started started;
  // Kept apart because options is moved into create_app below.
  const bool screenshot_mode = options.screenshot_mode;
  const auto opened = run_window(describe_window(command_line), ShellServices{*services.clocks, *dialogs, opener},
                                 [&](const ShellContext& shell) {
                                   return create_app(shell, std::move(options), load, services, started);
                                 });
  if (!opened) {
    if (!screenshot_mode) show_message_box(trf("Non riesco ad aprire la finestra: {}", opened.error()));
    if (started.core) {
      Locked state = started.core->lock();
      save_dirty_state(state);
    }
    // end_process does not return, so the join in StateLoad's destructor would not happen on this
    // path.
    load.wait();  // the files are left as a finished load leaves them
    end_process(1);
  }
  // The window closed and App::on_exit saved: the worker may still be in a cycle, so the
  // process ends without running the static destructors it could still be using.
  lock.release();
  end_process(0);
}

}  // namespace quiravel
