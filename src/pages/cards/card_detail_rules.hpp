#pragma once
// What the card detail says about a card: its verdict (what to do with it), the rows that
// compare it with the log entry it matches, the caption under its image and the sentences of
// a listener's report. Pure functions; texts come out translated.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "model/match.hpp"
#include "model/records.hpp"
#include "pages/cards/card_labels.hpp"
#include "pages/cards/detail_image.hpp"

namespace quiravel {

// The coloured box that tells the user what to do with a card still to confirm: a text on a
// fill, as the card labels are. None for a card that is not to confirm (confirmed, gone, sent or ignored). `swl` says the
// card is a listener's report (its SwlMatch is not NotSwl).
std::optional<CardLabel> card_verdict(const Card& card, bool swl, const LogMatch& log_match, const SwlMatch& swl_match,
                                    bool log_empty);

// One row of the comparison of a card with its log entry.
struct CompareRow {
  std::string label;  // translated
  std::string card_value;
  std::string log_value;
  bool differs = false;
  friend bool operator==(const CompareRow&, const CompareRow&) = default;
};
std::array<CompareRow, 5> compare_rows(const Qso& card, const Qso& log, const LogMatch& match);

// The caption under the card's image.
enum class ImageCaption : std::uint8_t {
  Original,       // "Cartolina originale"
  Loading,        // the image file is being decoded: nothing yet
  Broken,         // "Il file è stato spostato o è rovinato." and "Scaricala di nuovo"
  Fetching,       // "Sto scaricando l'originale…"
  Queued,         // "Anteprima dai dati. L'originale è in coda."
  QueuedRefused,  // queued, but eQSL gives this account no card images
  PreviewOnly,    // "Anteprima dai dati, non è la cartolina originale."
  Sample,         // "Cartolina di esempio"
};
// `image` is the card's image text; `file_state` the detail image's state when it has a file.
ImageCaption image_caption(const std::optional<std::string>& image, std::optional<DetailImageState> file_state,
                           bool fetching, bool queued, bool images_refused);

// "{call} ha ascoltato il tuo segnale il {date} alle {time} UTC, {band} {mode}{, rapporto …}."
std::string swl_heard_sentence(const Qso& report);
// "Nel tuo log: QSO con {call} alle {time} UTC, {band} {mode}."
std::string swl_log_sentence(const Qso& entry);

// The size an image of `width` x `height` pixels is drawn at in a panel `panel_width` wide:
// never wider than the panel, never taller than 300 points.
ImVec2 detail_image_size(float panel_width, std::uint32_t width, std::uint32_t height) noexcept;

}  // namespace quiravel
