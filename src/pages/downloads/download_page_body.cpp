// The download page's frame: the scroll area, the two pairs of columns, and the image queue
// with its header, its rows and their actions.
#include <algorithm>

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/activity.hpp"
#include "jobs/chooser.hpp"
#include "pace/pace.hpp"
#include "pages/downloads/activity_log_view.hpp"
#include "pages/downloads/download_page_body.hpp"
#include "pages/downloads/pace_panel.hpp"
#include "widgets/layout.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

// Shared by the boxes of a row and by the clipper's step in draw_queue_list, which have to agree
// for scrolling to land on the right rows.
constexpr float queue_row_height = 30.0f;
constexpr float queue_box_height = 300.0f;
constexpr TextLook position_look{FontFamily::Num, 13.0f, palette::muted};
constexpr TextLook call_look{FontFamily::Num, 15.5f, palette::text};
constexpr TextLook details_look{FontFamily::Num, 13.5f, palette::muted};

// What the sections share in one frame.
struct PageFigures {
  // The figures are taken once, before anything is drawn. A click that changes the queue during
  // the frame reaches them on the next one.
  std::uint64_t queue_len = 0;
  std::uint64_t left_in_batch = 0;
  Rules rules;
};

// Text in a box of the given size, vertically centred, as one item.
void boxed_label(std::string_view shown, const TextLook& look, ImVec2 box) {
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const ImVec2 size = text_size(shown, look);
  paint_text(*ImGui::GetWindowDrawList(), {top_left.x, top_left.y + std::floor((box.y - size.y) * 0.5f)}, shown,
             look);
  ImGui::Dummy(box);
}

// While eQSL refuses card images to this account's membership, no image is asked for; the
// user asks again once the membership allows it.
void draw_images_refused_notice(Locked& state) {
  if (!images_refused(*state)) return;
  note_box("eQSL ha rifiutato le immagini delle cartoline a questo account: lo scaricamento delle immagini è fermo e la "
           "coda è conservata.",
           palette::orange, palette::orange_fill);
  vertical_space(4.0f);
  if (hover_text(primary_button(true, tr("Riprova")),
                 "Chiede di nuovo le immagini a eQSL, per esempio dopo aver cambiato il tipo di iscrizione")
          .clicked) {
    // The click only forgets the recorded refusal; nothing is asked of eQSL here.
    state->images_refused_for.reset();
  }
  vertical_space(6.0f);
}

void draw_upper_columns(Locked& state, const DownloadPageView& view, Instant now, const PageFigures& figures) {
  const std::uint64_t matching = view.filter_options ? view.filter_options->matching : 0;
  equal_columns("##scarica-alto", 2, [&](int column) {
    if (column == 0) {
      section_frame("Scaricamento automatico", [&] { draw_auto_download_section(state, view, now, matching); });
    } else {
      section_frame("", [&] {
        draw_pace_panel(state, now, figures.queue_len, figures.left_in_batch, figures.rules);
      });
    }
  });
}

// The links do not touch the queue. They record a request that draw_queue_list applies after the
// last row, so the positions stay valid while rows are being drawn.
void draw_queue_row(std::size_t position, std::string_view key, QueueRowRequests& requests) {
  // Every row has a "Togli" link, so the card's key keeps their IDs apart and stays with the card
  // when its position changes.
  ImGui::PushID(key.data(), key.data() + key.size());
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const float right = ImGui::GetContentRegionMaxAbs().x;
  // The links first, from the right edge: the date, band and mode get what they leave.
  float links_left = right;
  {
    RightToLeftRow row({top_left.x, top_left.y}, right - 6.0f - top_left.x, queue_row_height);
    const std::string_view remove_text = tr("Togli");
    row.place(text_size(remove_text, {FontFamily::Proportional, 13.5f}));
    // `key` is a view into the queue's own string, so the request carries a copy that outlives
    // changes to the queue.
    if (link_button("Togli").clicked) requests.remove = QueueRowRequest{position, std::string(key)};
    // The first row is already at the front and gets no such link.
    if (position > 0) {
      row.place(text_size(tr("In cima"), {FontFamily::Proportional, 13.5f}));
      if (link_button("In cima").clicked) requests.move_to_front = QueueRowRequest{position, std::string(key)};
    }
    links_left = row.left();
  }
  const QueueRowText text = queue_row_text(key);
  boxed_label(std::to_string(position + 1), position_look, {26.0f, queue_row_height});
  ImGui::SameLine(0.0f, 0.0f);
  boxed_label(text.call, call_look, {94.0f, queue_row_height});
  ImGui::SameLine(0.0f, 0.0f);
  const float x = ImGui::GetCursorScreenPos().x;
  // Number and call take 26 + 94 = 120 pixels. In a row from 0 to 500 with the links starting at
  // 400 and a spacing of 8, the details get 400 - 8 - 120 = 272.
  const float room = links_left - ImGui::GetStyle().ItemSpacing.x - x;
  // Only the text is shortened to the room before the links; the box itself runs on to the right
  // edge, so the row keeps its full width. The minimum of 1 covers a very narrow column.
  boxed_label(fit_to_width(text.details, details_look, room), details_look,
              {std::max(right - x, 1.0f), queue_row_height});
  ImGui::PopID();
}

void draw_lower_columns(Locked& state, const DownloadPageView& view, const PageFigures& figures) {
  equal_columns("##scarica-basso", 2, [&](int column) {
    if (column == 0) {
      draw_queue_header(state, view, figures.queue_len, figures.left_in_batch);
      // The frame object lives to the end of this branch, so the list is drawn while it exists and
      // the header above stays outside it.
      ContentFrame frame(list_frame_style(8.0f));
      draw_queue_list(state);
    } else {
      draw_activity_log(state);
    }
  });
}

}  // namespace

void draw_queue_header(Locked& state, const DownloadPageView& view, std::uint64_t queue_len,
                       std::uint64_t left_in_batch) {
  const float height = 32.0f;
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  {
    const TextLook look{FontFamily::Semi, 17.0f, palette::text};
    boxed_label(tr("In coda"), look, {text_size(tr("In coda"), look).x, height});
  }
  // Starts from the position saved before the title was drawn, which puts the buttons on the
  // title's line. They fill from the right, so "Svuota" is outermost and the add button sits to
  // its left.
  RightToLeftRow row(top_left, width, height);
  if (queue_len > 0) {
    row.place(button_size(tr("Svuota")));
    if (button(tr("Svuota")).clicked) clear_image_queue(state);
  }
  const std::uint64_t matching = view.filter_options ? view.filter_options->matching : 0;
  // `queue_len` is the figure from the start of the frame, so emptying the queue just above
  // changes this number only on the next frame.
  const std::uint64_t n = cards_to_add(left_in_batch, queue_len, matching, state->settings.auto_download);
  if (n > 0) {
    const std::string text = trf("Aggiungi {} dal filtro", n);
    row.place(button_size(text));
    const Response r = hover_text(button(text), "Le cartoline scelte nel filtro, quante ne entrano nel blocco");
    if (r.clicked) {
      // The candidate positions are collected on the click, not on each frame the button is shown.
      const std::vector<std::size_t> candidates = download_candidates(state);
      queue_images(state, take_new_candidate_keys(candidates, view.queued_cards, n, state->account_data->cards), false);
    }
  }
}

void draw_queue_list(Locked& state) {
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  // Read afresh and not taken from the frame's figures, since the header's buttons or a filter
  // change may have altered the queue earlier in this frame.
  const std::size_t queue_len = state->account_data->queue.size();
  if (queue_len == 0) {
    // An item of full width but no height keeps the box as wide as the column although the text is
    // narrower.
    ImGui::Dummy({width, 0.0f});
    vertical_space(20.0f);
    const std::string_view text = state->settings.auto_download
                                      ? "Lo scaricamento automatico la riempie da solo, un pezzo alla volta."
                                      : "La coda è vuota. Avvia lo scaricamento automatico, oppure scegli le cartoline dalla Posta in arrivo.";
    // The translation is measured for centring, while muted_label below is given the Italian
    // source text.
    const float text_width = text_size(tr(text), muted_look).x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, std::floor((width - text_width) * 0.5f)));
    muted_label(text);
    // Fills up to about the height of the filled list, 300 pixels less the 20 above and one line,
    // so the page hardly moves when the queue empties.
    vertical_space(std::max(0.0f, queue_box_height - 20.0f - ImGui::GetFrameHeight()));
    return;
  }
  QueueRowRequests requests;
  if (ImGui::BeginChild("##coda", {width, queue_box_height}, false)) {
    // Must equal what one row really advances, its height plus the spacing below: with a spacing
    // of 8 that is 38 pixels.
    const float step = queue_row_height + ImGui::GetStyle().ItemSpacing.y;
    ImGuiListClipper clipper;
    // The clipper lets only the visible rows be drawn, which keeps a long queue cheap. It counts
    // in int, hence the cap before the cast.
    clipper.Begin(static_cast<int>(std::min<std::size_t>(queue_len, INT32_MAX)), step);
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (at >= state->account_data->queue.size()) break;
        draw_queue_row(at, state->account_data->queue[at], requests);
      }
    }
  }
  // ImGui requires EndChild even when BeginChild returned false.
  ImGui::EndChild();
  // Applied once no row is reading the queue any more, because removing or moving an entry shifts
  // the positions after it.
  apply_queue_requests(state, requests);
}

void draw_download_page_body(const DownloadPageView& view, Locked& state, Instant now) {
  // Comes first because the sections below read the counts and the matching number from these
  // options.
  refresh_filter_options(view.filter_options, state);
  PageFigures figures;
  figures.queue_len = state->account_data->queue.size();
  figures.rules = state->settings.rules;
  const std::uint32_t used = downloads_in_window(state->pacer.log, figures.rules, now);
  // Stops at 0 because the result is unsigned and the batch may have been lowered after downloads
  // were made: a batch of 20 leaves 15 after 5 downloads and 0 after 25.
  figures.left_in_batch = figures.rules.batch > used ? figures.rules.batch - used : 0;

  // Flattened: Tab goes on from the page header into the page.
  if (ImGui::BeginChild("##scarica", ImGui::GetContentRegionAvail(), false, ImGuiWindowFlags_NavFlattened)) {
    draw_images_refused_notice(state);
    draw_upper_columns(state, view, now, figures);
    // Drawn before the queue, so when a filter change empties the queue the list below already
    // shows it empty in the same frame.
    draw_download_filter(view, state);
    draw_lower_columns(state, view, figures);
  }
  ImGui::EndChild();
}

}  // namespace quiravel
