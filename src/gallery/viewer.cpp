/*
 * Shows one card at a time over the whole main window and steps through a list of card positions
 * by key, button or timer. draw_viewer takes the state out of its slot, gathers keys and timer
 * into a step and a close flag, lets the overlay's buttons change the same values, and applies the
 * step after drawing. The state returns to the slot only if the view stays open. Match keys
 * recorded at opening are compared each frame, so the view closes when its current position holds
 * a different card. Full screen is not switched here: draw_viewer returns the wanted mode when it
 * changes.
 */
#include "gallery/viewer.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "gallery/card_picture.hpp"
#include "i18n/tr.hpp"
#include "model/keys.hpp"
#include "widgets/format.hpp"
#include "widgets/key_events.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

constexpr ImU32 backdrop = rgb(0x0B131F);
constexpr TextLook call_look{FontFamily::Num, 34.0f, palette::white};
constexpr TextLook line_look{FontFamily::Num, 16.0f, palette::nav_secondary};
constexpr TextLook message_look{FontFamily::Proportional, 15.0f, palette::nav_secondary};

// The first `count` characters of UTF-8 text (a byte that starts no character counts as one).
std::string_view first_chars(std::string_view s, std::size_t count) {
  // Each round takes one byte and then its continuation bytes (10xxxxxx), so a character is not
  // split: C3 A8 61 with a count of 1 gives the two bytes C3 A8.
  std::size_t i = 0;
  for (std::size_t chars = 0; i < s.size() && chars < count; ++chars) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0u) == 0x80u) ++i;
  }
  return s.substr(0, i);
}

// "01/05/2024  14:03 UTC   20m   FT8   JN45": the contact line under the call.
std::string contact_line(const Qso& q) {
  std::string line = format_day(q.when) + "  " + format_hour_minute(q.when) + " UTC   " + q.band + "   " +
                     (q.submode.empty() ? q.mode : q.submode);
  if (!q.grid.empty()) line += "   " + q.grid;
  return line;
}

// Rounding affects the label only: 2.5 seconds reads as 3, while the timer keeps the exact value.
std::string interval_label(double seconds) { return trf("Ogni {} s", static_cast<long long>(std::lround(seconds))); }

// What the overlay's buttons may change in this frame.
struct ViewerControls {
  // References to draw_viewer's locals, so clicks add to what the keys asked: the right arrow and
  // a click on the next button in one frame move two cards.
  int& step;
  bool& close;
  Viewer& viewer;
  double now;
};

// Gives the current card a full interval after a change. Without it, choosing a 5 second pace with
// 8 seconds already gone would advance at once, as would resuming after a long pause.
void restart_timer(ViewerControls& c) { c.viewer.last_advance = c.now; }

void draw_interval_choices(ViewerControls& c) {
  for (const double value : slideshow_intervals) {
    if (combo_entry(interval_label(value), value == c.viewer.interval)) {
      c.viewer.interval = value;
      restart_timer(c);
    }
  }
}

void draw_viewer_toolbar(ViewerControls& c, ImVec2 top_left, float width, float height) {
  // Each place call is given the size of the widget drawn right after it, so the two must stay
  // paired.
  RightToLeftRow row(top_left, width, height);
  const std::string_view next = tr("Avanti");
  row.place(button_size(next));
  if (hover_text(button(next), "Freccia destra").clicked) ++c.step;
  const std::string_view play = tr(c.viewer.playing ? "Pausa" : "Avvia");
  row.place(primary_button_size(play));
  if (hover_text(primary_button(true, play), "Barra spaziatrice").clicked) {
    c.viewer.playing = !c.viewer.playing;
    restart_timer(c);
  }
  const std::string_view back = tr("Indietro");
  row.place(button_size(back));
  if (hover_text(button(back), "Freccia sinistra").clicked) --c.step;
  row.place({96.0f, ImGui::GetFrameHeight()});
  combo("ritmo", interval_label(c.viewer.interval), 96.0f, [&] { draw_interval_choices(c); });
}

void draw_viewer_window_buttons(ViewerControls& c, ImVec2 top_left, float width, float height) {
  RightToLeftRow row(top_left, width, height);
  const std::string_view close = tr("Chiudi");
  row.place(button_size(close));
  if (hover_text(button(close), "Esc").clicked) c.close = true;
  const std::string_view screen = tr(c.viewer.full_screen ? "Esci da schermo intero" : "Schermo intero");
  row.place(button_size(screen));
  // Flips the wish only; draw_viewer compares it with the mode at the start of the frame and
  // returns the command.
  if (hover_text_shown(button(screen), "F11").clicked) c.viewer.full_screen = !c.viewer.full_screen;
}

void draw_viewer_overlay(ViewerControls& c, GalleryFields& fields, const CoreState& state, std::string_view owner) {
  const ImGuiViewport& vp = *ImGui::GetMainViewport();
  if (has_keyboard_focus()) ImGui::SetNextWindowFocus();  // typing must not reach a field below
  ImGui::SetNextWindowPos(vp.Pos);
  ImGui::SetNextWindowSize(vp.Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0f, 0.0f});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  // No keyboard navigation inside: Space, Escape and the arrows are the view's own keys, and a
  // focused button must not take Space as a second press.
  ImGui::Begin("##grande", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
  // Begin has already read the three values; popping them here keeps them from the widgets and
  // popups inside.
  ImGui::PopStyleVar(3);
  // In front of every page window drawn before it, but not of its own pace list while open.
  if (!ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) {
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  }
  ImDrawList& painter = *ImGui::GetWindowDrawList();
  const float left = vp.Pos.x, top = vp.Pos.y, right = vp.Pos.x + vp.Size.x, bottom = vp.Pos.y + vp.Size.y;
  painter.AddRectFilled({left, top}, {right, bottom}, backdrop);

  const auto& cards = state.account_data->cards;
  const std::size_t n = c.viewer.indices.size();
  // Unchecked access: draw_viewer has clamped the current position and confirmed the card before
  // it calls this.
  const Card& card = cards[c.viewer.indices[c.viewer.current]];
  ThumbnailCache& cache = ensure_thumbnail_cache(fields.thumbnails, fields.thumbnail_loader);
  paint_card_image(painter, cache, {left + 40.0f, top + 60.0f}, {right - 40.0f, bottom - 150.0f}, card, owner,
                   viewer_image_size, backdrop);
  // The next slide is asked for while this one shows, so it is usually ready when it comes.
  const std::size_t next = c.viewer.indices[(c.viewer.current + 1) % n];
  // Only the current card was checked against the list, so the next position needs its own bound
  // check.
  if (next < cards.size() && has_image_file(cards[next])) request_thumbnail(cache, *cards[next].image, viewer_image_size);

  const Qso& q = card.qso;
  paint_text(painter, {left + 40.0f, bottom - 132.0f}, q.call, call_look);
  paint_text(painter, {left + 40.0f, bottom - 88.0f}, contact_line(q), line_look);
  paint_text(painter, {left + 40.0f, bottom - 62.0f}, first_chars(q.msg, 90), message_look);
  paint_text(painter, {left + 40.0f, top + 22.0f}, trf("{} di {}", c.viewer.current + 1, n), line_look);

  draw_viewer_toolbar(c, {right - 560.0f, bottom - 120.0f}, 520.0f, 40.0f);
  draw_viewer_window_buttons(c, {right - 420.0f, top + 14.0f}, 380.0f, 36.0f);

  if (c.viewer.playing) {
    // The bar shows the share of the interval gone: 3 of 10 seconds fill 0.3 of the width. The
    // clamp matters in the frame that advances, where the elapsed time can exceed the interval.
    const double part = std::clamp((c.now - c.viewer.last_advance) / c.viewer.interval, 0.0, 1.0);
    painter.AddRectFilled({left, bottom - 4.0f}, {left + (right - left) * static_cast<float>(part), bottom},
                          palette::accent);
  }
  ImGui::End();
}

// The view still shows what it opened on: its card is where it was, with the same key.
bool card_still_there(const Viewer& v, const CoreState& state) {
  const auto& cards = state.account_data->cards;
  const std::size_t i = v.indices[v.current];
  // If a card is inserted ahead of this one, the position holds another card and the keys differ.
  // Two cards with equal match keys cannot be told apart here.
  return v.current < v.keys.size() && i < cards.size() && qso_match_key(cards[i].qso) == v.keys[v.current];
}

}  // namespace

std::vector<std::string> gallery_card_keys(std::span<const std::size_t> positions, const CoreState& state) {
  const auto& cards = state.account_data->cards;
  std::vector<std::string> keys;
  keys.reserve(positions.size());
  // A position past the end still gets an entry, an empty one, so that keys and positions stay
  // parallel.
  for (const std::size_t i : positions) keys.push_back(i < cards.size() ? qso_match_key(cards[i].qso) : std::string());
  return keys;
}

void open_viewer(std::optional<Viewer>& viewer, const CoreState& state, std::vector<std::size_t> cards,
                 std::size_t start, double interval, double now) {
  if (cards.empty()) return;
  Viewer v;
  // The keys and the clamped start both read the list, so they come before it is moved into the
  // view.
  v.keys = gallery_card_keys(cards, state);
  v.current = std::min(start, cards.size() - 1);
  v.indices = std::move(cards);
  v.interval = interval;
  v.last_advance = now;
  viewer = std::move(v);
}

ViewerKeys slideshow_keys() noexcept {
  ViewerKeys k;
  // Both arrows in the same frame cancel to 0.
  k.step = (key_pressed(keys::right) ? 1 : 0) - (key_pressed(keys::left) ? 1 : 0);
  k.close = key_pressed(keys::escape);
  k.toggle_play = key_pressed(keys::space);
  k.toggle_full_screen = key_pressed(keys::f11);
  return k;
}

std::size_t stepped_position(std::size_t current, long long step, std::size_t count) noexcept {
  if (count == 0) return 0;
  const auto n = static_cast<long long>(count);
  // The remainder of a negative step is negative in C++, hence the added n: from 0 by -1 in 5
  // gives (0 - 1 + 5) % 5 = 4, and from 1 by -7 gives (1 - 2 + 5) % 5 = 4.
  const long long moved = (static_cast<long long>(current % count) + step % n + n) % n;
  return static_cast<std::size_t>(moved);
}

std::optional<bool> draw_viewer(GalleryFields fields, const CoreState& state, std::string_view owner) {
  if (!fields.viewer) return std::nullopt;
  Viewer v = std::move(*fields.viewer);
  // With the slot emptied first, each early return below closes the view.
  fields.viewer.reset();
  // Closing early from full screen must still ask for the window back; otherwise there is nothing
  // to command.
  const std::optional<bool> leave_full_screen = v.full_screen ? std::optional<bool>(false) : std::nullopt;
  if (v.indices.empty()) return leave_full_screen;
  v.current = std::min(v.current, v.indices.size() - 1);
  if (!card_still_there(v, state)) return leave_full_screen;

  const double now = ImGui::GetTime();
  const bool was_full_screen = v.full_screen;
  const ViewerKeys keys = slideshow_keys();
  int step = keys.step;
  // Escape with the pace list open closes the list only.
  bool close = keys.close && !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId);
  if (keys.toggle_play) {
    v.playing = !v.playing;
    v.last_advance = now;
  }
  if (keys.toggle_full_screen) v.full_screen = !v.full_screen;
  // One step at most comes from the timer, however late the frame: 25 seconds at a 10 second pace
  // still moves one card. Starting with the space bar has just reset the timer, so it does not
  // step here.
  if (v.playing && now - v.last_advance >= v.interval) ++step;

  ViewerControls controls{step, close, v, now};
  draw_viewer_overlay(controls, fields, state, owner);

  // The overlay has already drawn the old card, so the new one appears in the next frame.
  // Restarting the timer gives it a full interval, after a manual step too.
  if (step != 0) {
    v.current = stepped_position(v.current, step, v.indices.size());
    v.last_advance = now;
  }
  // Closing overrides the full screen wish: from full screen it returns false, and from a window
  // it returns nothing even if F11 came in the same frame.
  const bool wanted = v.full_screen && !close;
  const std::optional<bool> command = wanted != was_full_screen ? std::optional<bool>(wanted) : std::nullopt;
  // Handed back even when closing, so the next slideshow opens at the chosen pace.
  fields.slideshow_interval = v.interval;
  // Keeps the progress bar moving while no input arrives: 4 seconds left asks for a frame in 0.05
  // s, 0.03 s left for one in 0.03 s. It reads v, so it must come before the move below.
  if (v.playing) request_repaint_after(std::clamp(v.interval - (now - v.last_advance), 0.02, 0.05));
  if (!close) fields.viewer = std::move(v);
  return command;
}

void draw_slideshow_start(std::span<const std::size_t> list, GalleryFields fields, std::string& search,
                          const CoreState& state) {
  const std::string_view start = tr("Avvia la presentazione");
  if (hover_text(primary_button(!list.empty(), start), "Le cartoline scorrono da sole a tutto schermo").clicked) {
    // The view gets its own copy of the positions, because it lives on after the span's owner may
    // have changed.
    open_viewer(fields.viewer, state, std::vector<std::size_t>(list.begin(), list.end()), 0,
                fields.slideshow_interval, ImGui::GetTime());
  }
  // These describe the last item submitted, so they are read before anything else is added to the
  // row.
  const float row_top = ImGui::GetItemRectMin().y;
  const float row_height = ImGui::GetItemRectSize().y;
  ImGui::SameLine();
  // The hint centred on the button's height, so the search box centres on the same line.
  const std::string_view hint = tr("Frecce per sfogliare, barra spaziatrice per fermare, Esc per uscire");
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 size = text_size(hint, muted_look);
  paint_text(*ImGui::GetWindowDrawList(), {at.x, row_top + std::floor((row_height - size.y) * 0.5f)}, hint, muted_look);
  // Painting straight to the draw list takes no room in the layout; this reserves the hint's width
  // and the button's height.
  ImGui::Dummy({size.x, row_height});
  search_field(search);
}

}  // namespace quiravel
