#include "core/activity.hpp"

#include <unordered_set>

#include "model/keys.hpp"
#include "model/text.hpp"

namespace quiravel {
namespace {

// Messages often carry a text from an answer of the service, which may be of any size.
void push_entry(CoreState& st, ActivityEntry entry) {
  bound_text(entry.text, stored_text_max_chars);
  st.activity_log.push_front(std::move(entry));
  while (st.activity_log.size() > activity_log_limit) st.activity_log.pop_back();
}

void log_and_status(Locked& state, LogKind kind, std::string text) {
  bound_text(text, stored_text_max_chars);
  Clocks& clocks = *state.services().clocks;
  const Instant now = clocks.utc_now();
  const MonoTime mono = clocks.mono_now();
  state->status_line = StatusLine{text, now, kind, mono};
  push_entry(*state, ActivityEntry{std::move(text), now, kind});
}

}  // namespace

void push_log(Locked& state, LogKind kind, std::string text) { log_and_status(state, kind, std::move(text)); }

void push_log_and_status(Locked& state, LogKind kind, std::string_view text) {
  log_and_status(state, kind, bounded_text(text, stored_text_max_chars));
}

void push_activity(Locked& state, LogKind kind, std::string text) {
  push_entry(*state, ActivityEntry{std::move(text), state.services().clocks->utc_now(), kind});
}

std::size_t queue_images(Locked& state, std::vector<std::string> keys, bool retry) {
  CoreState& st = *state;
  if (keys.empty()) return 0;
  const AccountData& data = st.account_data.get();
  std::unordered_set<std::string_view> queued(data.queue.begin(), data.queue.end());
  // Cards that share a key (only a hand-edited archive has them) are judged by the first one,
  // as the image job and the chooser do; judging by another would queue a key that the chooser
  // drops at once, again in every cycle.
  KeyMap cards;
  cards.reserve(data.cards.size());
  for (std::size_t i = 0; i < data.cards.size(); ++i) cards.try_emplace(qso_match_key(data.cards[i].qso), i);

  // Decide first, change afterwards: the account data are copied only when something is added.
  std::vector<std::size_t> accepted;
  std::vector<std::size_t> cleared;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string& key = keys[i];
    const auto card = cards.find(key);
    if (card == cards.end()) continue;
    const Card& c = data.cards[card->second];
    if (c.image) continue;
    if (queued.count(key) != 0) continue;
    if (st.current_card_key && *st.current_card_key == key) continue;
    if (c.image_error) {
      if (!retry) continue;
      cleared.push_back(card->second);
    }
    queued.insert(key);
    accepted.push_back(i);
  }
  if (accepted.empty()) return 0;

  AccountData& edit = st.account_data.edit();
  for (const std::size_t c : cleared) {
    edit.cards[c].image_error.reset();
    edit.cards[c].alt_mode = false;
  }
  std::vector<std::size_t> changed;  // the cards whose keys join the queue
  changed.reserve(accepted.size());
  for (const std::size_t i : accepted) {
    changed.push_back(cards.find(keys[i])->second);
    edit.queue.push_back(std::move(keys[i]));
  }
  note_cards_changed(st, changed);
  return accepted.size();
}

bool queue_image(Locked& state, std::string_view key, bool retry) {
  return queue_images(state, std::vector<std::string>{std::string(key)}, retry) == 1;
}

void set_job_label(SharedState& shared, std::string label) {
  Locked state = shared.lock();
  state->job_label = std::move(label);
}

}  // namespace quiravel
