#pragma once
// What the image queue of the download page decides and changes, without drawing: how many
// cards the add button offers, which keys it adds, the texts of a queue row, and the row
// actions "In cima" and "Togli".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shared_state.hpp"
#include "model/position_set.hpp"

namespace quiravel {

// The number "Aggiungi {} dal filtro" offers: what is left of the batch after the queue,
// at most `matching`; 0 (no button) while the automatic download is on.
std::uint64_t cards_to_add(std::uint64_t left_in_batch, std::uint64_t queue_len, std::uint64_t matching,
                           bool auto_download) noexcept;

// The match keys of the first `limit` candidate positions that are not queued yet, in order.
std::vector<std::string> take_new_candidate_keys(const std::vector<std::size_t>& positions,
                                                 const PositionSet& queued_cards,
                                                 std::uint64_t limit, const decltype(AccountData::cards)& cards);

// The pieces of a queue key that a row shows: the call, and the date ("dd/mm/yy" from the time
// part, pieces it is too short for left empty), the band and the mode joined by three spaces.
struct QueueRowText {
  std::string call;
  std::string details;
  friend bool operator==(const QueueRowText&, const QueueRowText&) = default;
};
QueueRowText queue_row_text(std::string_view key);

// A row action, remembered with the key its row showed; it acts on that key wherever it stands
// when the action is carried out, and on nothing when the key has left the queue.
struct QueueRowRequest {
  std::size_t position = 0;
  std::string key;
};
struct QueueRowRequests {
  std::optional<QueueRowRequest> move_to_front;  // "In cima"
  std::optional<QueueRowRequest> remove;         // "Togli"
};

// Carries out the requests, the move first; each change moves the data version and marks the
// archive changed. Returns how many changes took place.
std::size_t apply_queue_requests(Locked& state, const QueueRowRequests& requests);

// Empties the image queue ("Svuota"); false when it was empty already.
bool clear_image_queue(Locked& state);

}  // namespace quiravel
