#include "app/app.hpp"

#include "core/state_files.hpp"

namespace quiravel {

App::App(std::shared_ptr<SharedState> shared_core, std::optional<std::filesystem::path> screenshot,
         const std::optional<std::string>& page_word)
    : screenshot_path(std::move(screenshot)), core(std::move(shared_core)) {
  const StartPage start = start_page(page_word);
  page = start.page;
  open_confirm_on_start = start.open_confirm_on_start;
  start_slideshow = start.start_slideshow;
}

void App::on_exit() {
  thumbnails.reset();  // its textures go while the window's graphics context still exists
  // Waiting for a large file would hold the closing window; the thread keeps what it uses
  // alive by itself, and nothing of its work reaches the state.
  log_import.abandon();
  Locked state = core->lock();
  state->quit_requested = true;
  save_dirty_state(state);
}

void App::final_save() {
  Locked state = core->lock();
  save_dirty_state(state);
}

void App::go_to_page(Page to) {
  page = to;
  clear_selection();
  search.clear();
}

void App::clear_selection() {
  selected.reset();
  chosen_rows.clear();
}

}  // namespace quiravel
