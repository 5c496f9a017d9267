/*
 * Works out what the image queue offers and shows, and carries out the changes asked for by its
 * rows. cards_to_add gives the number that can serve as the limit of take_new_candidate_keys, and
 * neither of them touches the queue. Row requests are looked up by key at the time they are
 * applied, since the queue may have moved since the row was drawn. Each change to the queue goes
 * through mark_changed.
 */
#include "pages/downloads/queue_actions.hpp"

#include <algorithm>

#include "model/keys.hpp"

namespace quiravel {
namespace {

// The position of `request.key`: where it was drawn when it is still there, else its first
// place in the queue.
template <class Queue>
std::optional<std::size_t> find_request_key(const Queue& queue, const QueueRowRequest& request) {
  // The drawn position comes first so that, among equal keys, the row that was clicked is the one
  // acted on.
  if (request.position < queue.size() && queue[request.position] == request.key) return request.position;
  for (std::size_t i = 0; i < queue.size(); ++i)
    if (queue[i] == request.key) return i;
  return std::nullopt;
}

// Needed after every edit: the version tells lists built from the data that they are stale, and
// the flag marks the archive as changed.
void mark_changed(CoreState& st) {
  st.data_version += 1;
  st.archive_dirty = true;
}

}  // namespace

std::uint64_t cards_to_add(std::uint64_t left_in_batch, std::uint64_t queue_len, std::uint64_t matching,
                           bool auto_download) noexcept {
  if (auto_download) return 0;
  // Compared before subtracting, as the unsigned difference would wrap when the queue exceeds the
  // batch. With 30 left and 12 queued there is room for 18; with 5 left and 8 queued, for none.
  const std::uint64_t room = left_in_batch > queue_len ? left_in_batch - queue_len : 0;
  return std::min(room, matching);
}

std::vector<std::string> take_new_candidate_keys(const std::vector<std::size_t>& positions,
                                                 const PositionSet& queued_cards,
                                                 std::uint64_t limit, const decltype(AccountData::cards)& cards) {
  std::vector<std::string> keys;
  for (const std::size_t p : positions) {
    if (keys.size() >= limit) break;
    // Skipped positions do not count towards the limit, so later candidates take their place. A
    // position past the end of the cards is passed over.
    if (p >= cards.size() || queued_cards.contains(p)) continue;
    keys.push_back(qso_match_key(cards[p].qso));
  }
  return keys;
}

QueueRowText queue_row_text(std::string_view key) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t bar = key.find('|', start);
    parts.push_back(key.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos || parts.size() == 4) break;
    start = bar + 1;
  }
  // A key with fewer pieces is filled up with empty ones, so the fixed indexes below stay valid.
  parts.resize(4);
  // The fourth piece runs to a fifth "|" or the end.
  if (const std::size_t bar = parts[3].find('|'); bar != std::string_view::npos) parts[3] = parts[3].substr(0, bar);
  const std::string_view time = parts[1];
  const auto piece = [&](std::size_t from) { return from + 2 <= time.size() ? time.substr(from, 2) : std::string_view(); };
  std::string details;
  // Day, month, year: a time starting "20240305" gives "05/03/24", and one cut to "202403" gives
  // "/03/24".
  details.append(piece(6)).append("/").append(piece(4)).append("/").append(piece(2));
  details.append("   ").append(parts[2]).append("   ").append(parts[3]);
  return {std::string(parts[0]), std::move(details)};
}

std::size_t apply_queue_requests(Locked& state, const QueueRowRequests& requests) {
  CoreState& st = *state;
  std::size_t changes = 0;
  if (requests.move_to_front) {
    // A key already in front counts as no change, which leaves the version and the archive mark
    // alone.
    if (const auto at = find_request_key(st.account_data->queue, *requests.move_to_front); at && *at > 0) {
      auto& queue = st.account_data.edit().queue;
      // Moved out before the erase, which destroys the element and shifts those behind it.
      std::string key = std::move(queue[*at]);
      queue.erase(queue.cbegin() + static_cast<std::ptrdiff_t>(*at));
      queue.push_front(std::move(key));
      mark_changed(st);
      ++changes;
    }
  }
  if (requests.remove) {
    // Searched again after the move, which may have shifted the row: bringing row 5 to the front
    // puts row 2 at 3, where the search by key finds it.
    if (const auto at = find_request_key(st.account_data->queue, *requests.remove)) {
      auto& queue = st.account_data.edit().queue;
      queue.erase(queue.cbegin() + static_cast<std::ptrdiff_t>(*at));
      mark_changed(st);
      ++changes;
    }
  }
  return changes;
}

bool clear_image_queue(Locked& state) {
  CoreState& st = *state;
  // Returns before edit(), so clearing an empty queue does not pass for a change of data.
  if (st.account_data->queue.empty()) return false;
  st.account_data.edit().queue.clear();
  mark_changed(st);
  return true;
}

}  // namespace quiravel
