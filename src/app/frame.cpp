// One frame of the App: the pending file action and a finished log import, then under the
// shared lock the page cache, the panels, the current page with its table steps, the dialogs,
// the notice, the large card view and the next repaint; and around it the screenshot run.
#include <cmath>
#include <exception>

#include <imgui.h>

#include "app/app.hpp"
#include "app/frame_rules.hpp"
#include "app/nav_panel.hpp"
#include "app/panels.hpp"
#include "app/status_notice.hpp"
#include "app/table_steps.hpp"
#include "core/activity.hpp"
#include "gallery/gallery_list.hpp"
#include "gallery/gallery_page.hpp"
#include "i18n/tr.hpp"
#include "logo/png.hpp"
#include "pages/cards/card_actions.hpp"
#include "pages/cards/card_detail.hpp"
#include "pages/cards/card_list_page.hpp"
#include "pages/cards/confirm_dialog.hpp"
#include "pages/cards/group_counts.hpp"
#include "pages/downloads/download_page.hpp"
#include "pages/log/log_page.hpp"
#include "pages/settings/reread_dialog.hpp"
#include "pages/settings/settings_page.hpp"
#include "platform/files.hpp"
#include "widgets/key_events.hpp"
#include "widgets/palette.hpp"

namespace quiravel {
namespace {

constexpr std::optional<CardPage> card_page_for(Page page) noexcept {
  switch (page) {
    case Page::ToConfirm: return CardPage::ToConfirm;
    case Page::SwlReports: return CardPage::SwlReports;
    case Page::Inbox: return CardPage::Inbox;
    default: return std::nullopt;
  }
}

// The picture as an opaque PNG next to the path given; false when it cannot be written.
bool write_screenshot(const std::filesystem::path& path, RgbaImage picture) {
  for (std::size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 255;
  if (path.has_parent_path()) (void)create_folders(path.parent_path());
  const auto png = encode_png_rgba(picture.pixels, picture.width, picture.height);
  return png && write_file_synced(path, *png).has_value();
}

// How soon a frame looks again whether the log import is done.
constexpr double log_import_poll_seconds = 0.1;

// The central panel holding the page. While no window takes the keys (before the first click,
// or when the focused window went) the page takes ImGui's focus, so that Tab goes through the
// page's widgets; not while a widget is held down (the notice's close button being clicked).
void begin_page_panel(ImVec2 min, ImVec2 max) {
  if (keys_reach_no_window() && !ImGui::IsAnyItemActive()) ImGui::SetNextWindowFocus();
  begin_panel("##pagina", min, max, PanelStyle{palette::panel, margins(20.0f), false});
}

}  // namespace

void App::update(FrameContext& ctx) {
  update_frame(ctx);
  if (!screenshot_path) return;
  ++screenshot_frames;
  ctx.commands.repaint_within(0.0);
  const ScreenshotTick tick = screenshot_tick(screenshot_frames);
  if (tick.request_picture) ctx.commands.take_screenshot = true;
  if (ctx.screenshot) {
    ctx.commands.exit_code = write_screenshot(*screenshot_path, std::move(*ctx.screenshot)) ? exit_picture_written
                                                                                             : exit_picture_failed;
    ctx.screenshot.reset();
  } else if (tick.give_up) {
    ctx.commands.exit_code = exit_no_picture;
  }
}

void App::update_frame(FrameContext& ctx) {
  const std::shared_ptr<SharedState> shared = core;
  if (pending_file_action) {
    PendingFileAction action = std::move(*pending_file_action);
    pending_file_action.reset();
    carry_out_file_action(std::move(action), ctx.dialogs, shared, log_import);
  }
  log_import.finish(*shared);
  Locked state = shared->lock();
  const Instant now = ctx.clocks.utc_now();
  refresh_page_cache(page_cache, state);

  const ImVec2 display = ImGui::GetMainViewport()->Size;
  begin_panel("##navigazione", {0.0f, 0.0f}, {nav_panel_width, display.y},
              PanelStyle{palette::navy, Margins{14.0f, 14.0f, 18.0f, 14.0f}, false});
  draw_nav_panel(*this, state, now, palette::nav_secondary);
  end_panel();
  refresh_page_cache(page_cache, state);
  if (thumbnails) upload_thumbnails(*thumbnails, ctx.textures);

  const ImVec2 central_min{nav_panel_width, 0.0f};
  const bool arrows_free = !confirm_items && !viewer && !has_keyboard_focus();
  if (const auto card_page = card_page_for(page)) {
    const TableIndex table = card_table_index(*card_page);
    if (const auto counts = refresh_card_rows(*this, *state, *card_page)) save_group_counts(table, *counts);
    const GroupCounts counts = load_group_counts(table).value_or(GroupCounts{});
    select_first_row(*this, *state);
    if (arrows_free) move_selection(*this, *state, arrow_row_step());
    float central_right = display.x;
    if (const auto row = selected_row_position(*this, *state)) {
      const float w = detail_panel_width(display.x);
      central_right = display.x - w;
      begin_panel("##dettaglio", {central_right, 0.0f}, display, PanelStyle{palette::window, margins(18.0f), true});
      show_card_detail_panel(*this, state, rows[*row], page_cache.log_matches, page_cache.swl_matches, now, ctx.opener,
                             ctx.textures);
      end_panel();
    }
    begin_page_panel(central_min, {central_right, display.y});
    draw_card_list_page(*card_page, *this, state, now, card_group_labels(*card_page), counts, table,
                        page_cache.log_matches, page_cache.swl_matches);
    end_panel();
  } else {
    if (page == Page::LogPage) {
      refresh_log_rows(*this, *state);
      if (arrows_free) move_selection(*this, *state, arrow_row_step());
    }
    begin_page_panel(central_min, display);
    switch (page) {
      case Page::Gallery: draw_gallery_page(*this, state, now); break;
      case Page::Downloads: draw_images_page(*this, state, now); break;
      case Page::LogPage: draw_log_page(*this, state, now, page_cache.answers); break;
      default: draw_settings_page(*this, state, now, ctx.opener); break;
    }
    end_panel();
    if (page == Page::SettingsPage) show_reread_dialog(state->inbox_request, reread_dialog_open);
  }

  if (confirm_items) {
    std::vector<UploadItem> items = std::move(*confirm_items);
    confirm_items.reset();
    bool checked = confirm_checked;
    const ConfirmAnswer answer = show_confirm_dialog(items, checked, state->demo_mode);
    if (answer.send) {
      // A contact already waiting for its upload is not queued a second time.
      for (UploadItem& item : not_yet_queued(std::move(items), waiting_uploads(*state))) {
        state->upload_queue.push_back(PendingUpload{std::move(item.qso), std::move(item.key)});
      }
      chosen_rows.clear();
      push_log_and_status(state, LogKind::Info, tr("Invio in corso…"));
    } else if (!answer.cancel && !answer.dismissed) {
      confirm_items = std::move(items);
      confirm_checked = checked;
    }
  }

  if (!screenshot_path) {
    switch (status_notice_step(state->status_line, ctx.clocks.mono_now())) {
      case NoticeStep::Show: {
        const StatusLine line = *state->status_line;
        show_status_notice(status_notice_fill(line.kind), line, state->status_line);
        break;
      }
      case NoticeStep::Clear: state->status_line.reset(); break;
      case NoticeStep::Nothing: break;
    }
  }

  if (start_slideshow) {
    start_slideshow = false;
    open_viewer(viewer, *state, gallery_card_list(*state, GalleryMode::All, {}), 3, slideshow_interval,
                ImGui::GetTime());
  }
  if (const auto full = draw_viewer(gallery_fields(*this), *state, owner_label(*state))) ctx.commands.full_screen = full;

  ctx.commands.repaint_within(repaint_interval(*state, now, ctx.clocks.local_hour(now)));
  if (log_import.running()) ctx.commands.repaint_within(log_import_poll_seconds);
  if (const double asked = requested_repaint_after(); std::isfinite(asked)) ctx.commands.repaint_within(asked);
}

}  // namespace quiravel
