/*
 * Turns ADIF records into inbox items, merges them into the card list by contact key and settles
 * the confirmation state of the cards. Raw bytes or parsed records become items through one shared
 * conversion, and the merger updates the matching card or appends a new one. The merge belongs
 * before the unconfirmed list is applied, because it puts a returning Gone card back to Unknown,
 * which that step then decides. The keys that step returns stay open until
 * resolve_unconfirmed_checks gets the answers for them.
 */
#include "merge/inbox.hpp"

#include "adif/convert.hpp"

namespace quiravel {

namespace {

bool is_yes(std::string_view v) noexcept { return v == "Y" || v == "y"; }

// A missing field gives an empty view, which is_yes reads as no. The view points into the record
// and must not outlive it.
std::string_view value_of(const AdifRecord& record, std::string_view name) {
  const auto it = record.find(name);
  return it == record.end() ? std::string_view{} : std::string_view(it->second);
}

std::string_view value_of(const AdifFields& record, std::string_view name) { return record.find(name); }

template <class Record>
std::optional<InboxItem> item_from(const Record& record) {
  std::optional<Qso> q = adif_record_to_qso(record);
  // Only a record that yields no contact is dropped.
  if (!q) return std::nullopt;
  InboxItem item;
  item.qso = std::move(*q);
  item.received = parse_adif_date(value_of(record, "EQSL_QSLRDATE"));
  item.swl = is_yes(value_of(record, "APP_EQSL_SWL"));
  item.ag = is_yes(value_of(record, "APP_EQSL_AG"));
  return item;
}

}  // namespace

std::optional<InboxItem> inbox_item_from_adif(const AdifFields& record) {
  return item_from(record);
}

std::optional<InboxItem> inbox_item_from_adif(const AdifRecord& record) {
  return item_from(record);
}

std::vector<InboxItem> read_inbox_items(std::string_view bytes) {
  std::vector<InboxItem> items;
  read_adif(bytes, [&items](const AdifFields& record) {
    if (std::optional<InboxItem> item = inbox_item_from_adif(record)) items.push_back(std::move(*item));
  });
  return items;
}

InboxMerger::InboxMerger(CardList& cards) : cards_(cards), index_(card_key_index(cards)) {}

void InboxMerger::add(InboxItem item) {
  std::string key = qso_match_key(item.qso);
  result_.answer_keys.insert(key);

  Card* card = nullptr;
  // A position past the end of the list counts as not found, and the entry is then overwritten.
  if (const auto it = index_.find(key); it != index_.end() && it->second < cards_.size()) {
    card = &cards_[it->second];
  } else {
    // The size before the append is the new card's position: with 3 cards it is 3. A repeat of the
    // key later in the answer finds that card, so the key enters new_keys once.
    index_.insert_or_assign(key, cards_.size());
    cards_.emplace_back();
    result_.new_keys.push_back(std::move(key));
    card = &cards_.back();
  }
  card->qso = std::move(item.qso);
  card->swl = item.swl;
  card->ag = item.ag;
  // An item without a date keeps the date already known, while both flags are overwritten.
  if (item.received) card->received = item.received;
  if (card->confirm == Status::Gone) card->confirm = Status::Unknown;
}

InboxMerge merge_inbox_items(CardList& cards, std::vector<InboxItem> items) {
  InboxMerger merger(cards);
  for (InboxItem& item : items) merger.add(std::move(item));
  return std::move(merger).finish();
}

InboxMerge merge_inbox_records(CardList& cards, const std::vector<AdifRecord>& answer) {
  InboxMerger merger(cards);
  for (const AdifRecord& record : answer) {
    if (std::optional<InboxItem> item = inbox_item_from_adif(record)) merger.add(std::move(*item));
  }
  return std::move(merger).finish();
}

std::vector<std::string> apply_unconfirmed_list(CardList& cards, const KeySet& unconfirmed) {
  std::vector<std::string> to_check;
  std::string key;
  for (Card& card : cards) {
    key.clear();
    append_qso_match_key(key, card.qso);
    if (unconfirmed.contains(key)) {
      card.confirm = Status::Unconfirmed;
    } else if (card.confirm == Status::Unknown) {
      card.confirm = Status::Confirmed;
    } else if (card.confirm == Status::Unconfirmed) {
      // The card was unconfirmed but has left the list, which alone does not tell confirmed from
      // gone, so its state waits for the check.
      to_check.push_back(key);
    }
  }
  return to_check;
}

void resolve_unconfirmed_checks(CardList& cards, const std::vector<std::string>& to_check,
                                const KeySet& answers) {
  if (to_check.empty()) return;
  const KeySet checked(to_check.begin(), to_check.end());
  std::string key;
  for (Card& card : cards) {
    key.clear();
    append_qso_match_key(key, card.qso);
    if (!checked.contains(key)) continue;
    if (answers.contains(key)) {
      card.note.clear();
      card.confirm = Status::Confirmed;
    } else {
      card.confirm = Status::Gone;
    }
    // Both outcomes clear the sent mark.
    card.sent_at.reset();
  }
}

// Starting at `from` lets a caller step through cards with equal keys: for keys A, B, A, searching
// A from 1 gives 2.
std::optional<std::size_t> find_card_by_key(const CardList& cards, std::string_view key, std::size_t from) {
  std::string k;
  for (std::size_t i = from; i < cards.size(); ++i) {
    k.clear();
    append_qso_match_key(k, cards[i].qso);
    if (k == key) return i;
  }
  return std::nullopt;
}

}  // namespace quiravel
