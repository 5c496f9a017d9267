/*
 * Draws one card's detail in ImGui's immediate style, so drawing and handling of clicks happen in
 * the same pass. The entry function at the end copies what it needs into a DetailInputs and hands
 * it to draw_card_detail, which goes down the panel from image to buttons. The image area has to
 * come first: the file state it returns decides the caption under it and, through `image_shown`,
 * which actions are offered. Wording, colours of the verdict and image size come from the rules
 * module, while clicks go to the shared state, the viewer or the opener.
 */
#include "pages/cards/card_detail.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/page_header.hpp"
#include "build_config.hpp"
#include "core/activity.hpp"
#include "demo/demo.hpp"
#include "gallery/gallery_list.hpp"
#include "gallery/viewer.hpp"
#include "i18n/tr.hpp"
#include "jobs/chooser.hpp"
#include "model/groups.hpp"
#include "pages/cards/card_actions.hpp"
#include "pages/cards/card_detail_rules.hpp"
#include "pages/cards/card_labels.hpp"
#include "platform/opener.hpp"
#include "widgets/card_preview.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

constexpr TextLook num_value{FontFamily::Num, 14.5f, palette::text};
constexpr TextLook heading_look{FontFamily::Semi, 15.0f, palette::text};

// Everything one drawing of the detail works from; the card is a copy, so an action that
// changes the account's cards in this frame does not pull it from under the drawing.
struct DetailInputs {
  // Index into the account's cards, used by the actions that name a card by place; `key` serves
  // those that look it up by contact.
  std::size_t position = 0;
  Card card;
  std::string key;
  LogMatch log_match;
  SwlMatch swl_match;
  bool swl = false;
  // This flag and `image_shown` stay false until draw_card_detail sets them after the image area
  // is drawn, so draw_image_area must not rely on them.
  bool queued = false;
  bool image_shown = false;
};

// The card as the panel draws it: a copy, with the texts that answers of the service wrote no
// longer than they are drawn, so that a huge note in an old or hostile archive is not copied
// in every frame.
Card card_for_drawing(const Card& c) {
  std::optional<std::string> image_error;
  if (c.image_error) image_error = drawable_text(*c.image_error);
  // The values are given by position, so they must follow the order of Card's fields. `image` and
  // `image_error` are both optional strings, and swapping them would still compile. `image` is
  // copied uncut because it is compared with the sample marker and the loaded path, and a
  // shortened path would match neither.
  return Card{c.qso,     c.swl,    c.ag,        c.received,  c.confirm,    c.ignored,
              c.sent_at, drawable_text(c.note), c.image, std::move(image_error), c.alt_mode};
}

// Reserves the space with a Dummy and then paints over it through the window's draw list, which
// does not move the cursor itself. The cursor is read first because Dummy advances it. The height
// is 0.62 of the width but at least 198: a width of 400 gives 248, while 300 would give 186 and is
// raised to 198.
void draw_preview(float width, const Qso& qso, std::string_view caption) {
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 size{width, std::max(0.62f * width, 198.0f)};
  ImGui::Dummy(size);
  paint_card_preview(*ImGui::GetWindowDrawList(), min, {min.x + size.x, min.y + size.y}, qso, caption);
}

// The image area; returns the state of the card's image file, none when it has none.
std::optional<DetailImageState> draw_image_area(App& app, const DetailInputs& in, std::string_view caption,
                                                Opener& opener, TextureFactory& textures) {
  const float width = ImGui::GetContentRegionAvail().x;
  // The sample marker stands in the image field but is not a file, so it takes the same way as a
  // card without an image and never reaches the texture loading.
  if (!in.card.image || *in.card.image == sample_image_marker) {
    draw_preview(width, in.card.qso, caption);
    return std::nullopt;
  }
  const DetailImage& image = detail_image_for(app.detail_image, *in.card.image, textures);
  // The detail image held by the app may still belong to another path. Counting that as Loading
  // keeps another card's picture from appearing under this card's data.
  const DetailImageState state = image.path == *in.card.image ? image.state() : DetailImageState::Loading;
  // Loading and Failed both show the drawn preview; the returned state lets the caption tell them
  // apart.
  if (state != DetailImageState::Loaded) {
    draw_preview(width, in.card.qso, caption);
    return state;
  }
  const ImVec2 size = detail_image_size(width, image.width, image.height);
  const Response r = clickable_area("##immagine", size, WidgetKind::Other, tr("Apri a grandezza intera"));
  // The picture is drawn in the rectangle the clickable area returned, so what is seen and what
  // reacts to a click are the same. The texture number goes through uintptr_t so that the cast
  // also works where ImTextureID is a pointer.
  ImGui::GetWindowDrawList()->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(image.texture)),
                                              r.min, r.max, {0.0f, 0.0f}, {1.0f, 1.0f}, IM_COL32_WHITE, 4.0f);
  hover_text(r, "Apri a grandezza intera");
  if (r.clicked) {
    // A click does nothing when openable_card_image yields no path for the stored text.
    if (const auto path = openable_card_image(*in.card.image)) opener.open_path(*path);
  }
  return state;
}

// The caption row under the image.
void draw_card_image_box(App& app, Locked& state, const DetailInputs& in, ImageCaption caption,
                         TextureFactory& textures) {
  switch (caption) {
    case ImageCaption::Original: muted_label("Cartolina originale"); break;
    case ImageCaption::Loading: spinner(16.0f, palette::accent); break;
    case ImageCaption::Broken: {
      WrapRow row;
      const std::string broken(tr("Il file è stato spostato o è rovinato."));
      // WrapRow needs the width of the next item before it is drawn, to decide whether it goes on
      // a new line. The measured look must therefore equal the drawn one; for the link below, that
      // means the look link_button uses by itself.
      row.place(text_size(broken, {FontFamily::Proportional, 14.5f, palette::error_text}).x);
      label(broken, {FontFamily::Proportional, 14.5f, palette::error_text});
      row.place(text_size(tr("Scaricala di nuovo"), {FontFamily::Proportional, 13.5f, palette::accent}).x);
      if (link_button("Scaricala di nuovo").clicked) {
        // The held image is dropped along with the new request; otherwise the failed result for
        // this path could go on being shown.
        fetch_card_image_again(state, in.position);
        clear_detail_image(app.detail_image, textures);
      }
      break;
    }
    case ImageCaption::Fetching:
      label(tr("Sto scaricando l'originale…"), {FontFamily::Proportional, 12.5f, palette::accent});
      break;
    case ImageCaption::Queued: wrapped_label(tr("Anteprima dai dati. L'originale è in coda."), muted_look); break;
    case ImageCaption::QueuedRefused:
      wrapped_label(tr("Anteprima dai dati. eQSL non dà le immagini delle cartoline a questo account."), muted_look);
      break;
    case ImageCaption::PreviewOnly:
      wrapped_label(tr("Anteprima dai dati, non è la cartolina originale."), muted_look);
      break;
    case ImageCaption::Sample: muted_label("Cartolina di esempio"); break;
  }
}

// Places up to three badges in a wrapping row. Each is measured with the size function that
// belongs to its drawing function, badge_shown_size for badge_shown and badge_size for badge, so
// that the wrapping agrees with what is drawn.
void draw_card_badges(const Card& card) {
  WrapRow row;
  const CardLabel status = card_status_label(card);
  row.place(badge_shown_size(status.text).x);
  badge_shown(status.text, status.colour, status.fill);
  if (card.ag) {
    row.place(badge_shown_size("AG").x);
    hover_text(badge_shown("AG", palette::accent, palette::selection),
               "Authenticity Guaranteed: identità verificata da eQSL");
  }
  if (is_swl_report(card)) {
    row.place(badge_size("SWL").x);
    hover_text(badge("SWL", palette::muted, palette::widget_fill), "Rapporto d'ascolto");
  }
}

// Translates the heading here, but draws the badge text as it comes, so callers pass Italian for
// the first and finished text for the second. No badge is drawn for nullopt, which draw_comparison
// passes when the log is empty and there is nothing to judge against.
void heading_with_badge(std::string_view italian_heading, const std::optional<CardLabel>& badge_label) {
  WrapRow row;
  const std::string heading(tr(italian_heading));
  row.place(text_size(heading, heading_look).x);
  label(heading, heading_look);
  if (badge_label) {
    row.place(badge_shown_size(badge_label->text).x);
    badge_shown(badge_label->text, badge_label->colour, badge_label->fill);
  }
}

void card_detail_grid(const std::array<CompareRow, 5>& rows, float width) {
  // Pushed and popped outside the `if`, so the style stack stays balanced when BeginTable returns
  // false; EndTable, by contrast, may be called only after it returned true.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {9.0f, 2.5f});
  if (ImGui::BeginTable("##confronto", 3, ImGuiTableFlags_SizingStretchSame, {width, 0.0f})) {
    // For stretch columns ImGui takes this number as a weight, and three equal weights split the
    // table into thirds. A width of 366 gives 100; at 36 or less the formula would reach zero or
    // below, so 1 is the floor.
    const float min_width = std::max(1.0f, (width - 36.0f) / 3.3f);
    for (int c = 0; c < 3; ++c) ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthStretch, min_width);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const CompareRow& r = rows[i];
      // Row 0 holds the column titles and gets the muted look. In the others only the log's value
      // turns orange on a difference, the card's keeps its colour.
      const TextLook look = i == 0 ? TextLook{FontFamily::Proportional, 13.0f, palette::muted} : num_value;
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      label(r.label, muted_look);
      ImGui::TableNextColumn();
      label(r.card_value, look);
      ImGui::TableNextColumn();
      label(r.log_value, r.differs ? TextLook{look.family, look.size, palette::orange} : look);
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

void draw_comparison(const AccountData& data, const DetailInputs& in) {
  const bool log_empty = data.log.empty();
  if (in.swl) {
    heading_with_badge("Rapporto d'ascolto",
                       log_empty ? std::nullopt : std::optional(swl_match_label(in.swl_match, data)));
    wrapped_label(swl_heard_sentence(in.card.qso));
    const bool on_air = in.swl_match.kind == SwlMatchKind::OnAir || in.swl_match.kind == SwlMatchKind::OtherBandMode;
    // The matches arrive separately from the log, so the index is checked before use; if it does
    // not fit, the sentence about the log is left out.
    if (on_air && in.swl_match.index < data.log.size()) {
      wrapped_label(swl_log_sentence(data.log[in.swl_match.index].qso), {FontFamily::Num, 14.0f, palette::text});
    }
    return;
  }
  heading_with_badge("Confronto", log_empty ? std::nullopt : std::optional(log_match_label(in.log_match)));
  // An empty log always ends here, since no index is below a size of zero. `log_empty` then picks
  // the hint to import a log instead of the claim that the contact is missing from it.
  if (in.log_match.kind == LogMatchKind::NotInLog || in.log_match.index >= data.log.size()) {
    wrapped_label(tr(log_empty ? "Importa il tuo log per fare il confronto."
                               : "Nel tuo log non c'è un QSO con questo nominativo in quei giorni."),
                  muted_look);
    return;
  }
  card_detail_grid(compare_rows(in.card.qso, data.log[in.log_match.index].qso, in.log_match),
                   ImGui::GetContentRegionAvail().x);
}

// Opens the viewer on the whole gallery, starting at this card. The viewer counts in places of the
// list, not of the account's cards: with a list of 2, 5, 9 and position 5, `start` is 1. A card
// that is not in the list leaves it at 0, the first picture.
void open_large_view(App& app, const CoreState& state, std::size_t position) {
  std::vector<std::size_t> list = gallery_card_list(state, GalleryMode::All, {});
  std::size_t start = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == position) start = i;
  }
  open_viewer(app.viewer, state, std::move(list), start, app.slideshow_interval, ImGui::GetTime());
  // The viewer opens paused on the chosen card. It is tested first because it can be empty after
  // the call.
  if (app.viewer) app.viewer->playing = false;
}

// The action row: each button only where it applies.
void draw_card_actions(App& app, Locked& state, const DetailInputs& in, Opener& opener) {
  const bool fetching = state->current_card_key == in.key;
  const bool upload_waiting = waiting_uploads(*state).has_key(in.key);
  // The plan decides which buttons exist and with what text; the code below only draws them and
  // carries out clicks. It relies on `queued` and `image_shown`, already set by draw_card_detail.
  const DetailActionsPlan plan = detail_actions_plan(in.card, in.queued, fetching, in.image_shown,
                                                     has_credentials(*state), upload_waiting);
  WrapRow row;
  if (plan.confirm) {
    const std::string text(tr("Conferma…"));
    row.place(primary_button_size(text).x);
    const Response r = primary_button(plan.confirm_enabled, text);
    if (!plan.confirm_why.empty()) hover_text(r, plan.confirm_why);
    if (r.clicked) {
      const AccountData& data = *state->account_data;
      // A listener's report and an ordinary card are turned into an upload item from different
      // matches. When no item can be made, the click opens nothing.
      auto item = in.swl ? upload_item_from_card(data, in.position, in.swl_match)
                         : upload_item_for_card(data, in.position, in.log_match);
      if (item) open_confirm_items(app, *state, {std::move(*item)});
    }
  }
  const auto plain = [&](std::string_view italian) {
    const std::string text(tr(italian));
    row.place(button_size(text).x);
    return button(text);
  };
  // `plain` draws the button as it is evaluated, so the emptiness test must stand before it: an
  // empty text means no button at all.
  if (!plan.fetch.empty() && plain(plan.fetch).clicked) (void)queue_image(state, in.key, true);
  if (plan.view_large) {
    const Response r = plain("Guarda in grande");
    hover_text(r, "Presentazione delle cartoline scaricate");
    if (r.clicked) open_large_view(app, *state, in.position);
  }
  if (plan.open_folder && plain("Apri cartella").clicked) {
    // The image is dereferenced without a test here, so the plan may set `open_folder` only for a
    // card that has one.
    if (const auto folder = openable_card_folder(*in.card.image)) opener.open_path(*folder);
  }
  // One button serves both ways: it sends the opposite of the flag in the copied card.
  if (!plan.ignore.empty() && plain(plan.ignore).clicked) set_cards_ignored(state, {in.position}, !in.card.ignored);
  if (plan.reject_link) {
    const Response r = link_button("Rifiutala sul sito eQSL");
    hover_text(r, "eQSL permette di rifiutare solo dalle sue pagine");
    if (r.clicked) opener.open_web_address(std::string(build::service_url) + "/qslcard/InBox.cfm");
  }
}

void draw_card_detail(App& app, Locked& state, DetailInputs& in, Instant now, Opener& opener,
                      TextureFactory& textures) {
  std::string caption;
  // Demo mode wins over the account's call. If the active index points past the accounts, the
  // caption stays empty.
  if (state->demo_mode) {
    caption = tr("ESEMPIO");
  } else if (state->settings.active < state->settings.accounts.size()) {
    caption = state->settings.accounts[state->settings.active].call;
  }
  const std::optional<DetailImageState> file_state = draw_image_area(app, in, caption, opener, textures);
  in.image_shown = file_state == DetailImageState::Loaded;
  in.queued = app.page_cache.queued_cards.contains(in.position);
  const ImageCaption image_text = image_caption(in.card.image, file_state, state->current_card_key == in.key,
                                                in.queued, images_refused(*state));
  draw_card_image_box(app, state, in, image_text, textures);
  if (in.card.image_error) wrapped_label(*in.card.image_error, {FontFamily::Proportional, 14.5f, palette::error_text});
  draw_card_badges(in.card);
  vertical_space(3.0f);
  ImGui::Separator();
  vertical_space(3.0f);
  // Bound only after the image box, whose link can change the state, and last used before the
  // action row, so this reference is not held across either.
  const AccountData& data = *state->account_data;
  draw_comparison(data, in);
  if (!in.card.note.empty()) wrapped_label(in.card.note, {FontFamily::Proportional, 14.5f, palette::orange});
  vertical_space(4.0f);
  if (const auto verdict = card_verdict(in.card, in.swl, in.log_match, in.swl_match, data.log.empty())) {
    note_box_shown(verdict->text, verdict->colour, verdict->fill);
    vertical_space(2.0f);
  }
  // Covers the time between sending and the service's answer: once the card is Confirmed the line
  // disappears, even though `sent_at` is still set.
  if (in.card.sent_at && in.card.confirm != Status::Confirmed) {
    wrapped_label(trf("Conferma inviata {}. Diventa verde quando eQSL la mostra confermata, al prossimo aggiornamento.",
                      relative_time_text(*in.card.sent_at, now)),
                  muted_look);
  }
  draw_card_actions(app, state, in, opener);
}

}  // namespace

void show_card_detail_panel(App& app, Locked& state, std::size_t card, const std::vector<LogMatch>& log_matches,
                            const std::vector<SwlMatch>& swl_matches, Instant now, Opener& opener,
                            TextureFactory& textures) {
  const auto& cards = state->account_data->cards;
  // A position past the end, as when the list has shrunk since the card was chosen, draws nothing.
  if (card >= cards.size()) return;
  DetailInputs in;
  in.position = card;
  in.card = card_for_drawing(cards[card]);
  in.key = qso_match_key(in.card.qso);
  in.log_match = log_match_at(log_matches, card);
  in.swl_match = swl_match_at(swl_matches, card);
  in.swl = in.swl_match.kind != SwlMatchKind::NotSwl;
  ImGui::BeginChild("##dettaglio_scorre", {0.0f, 0.0f}, false, ImGuiWindowFlags_NavFlattened);  // Tab goes on into it
  draw_card_detail(app, state, in, now, opener, textures);
  // ImGui wants EndChild whatever BeginChild returned, so there is no `if` around the pair.
  ImGui::EndChild();
}

}  // namespace quiravel
