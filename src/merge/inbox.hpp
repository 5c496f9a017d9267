#pragma once
// Merging the service's inbox answers into the account's cards, and the card state moves
// that follow from them. Every operation changes the list it is given; the caller holds the
// shared state's lock while it runs and marks the archive changed afterwards.
//
// An answer is best read into `InboxItem`s outside the lock (`read_inbox_items`) and merged
// under it (`merge_inbox_items`); `InboxMerger` takes items one at a time as they stream in.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adif/reader.hpp"
#include "model/keys.hpp"
#include "model/records.hpp"

namespace quiravel {

// The result of merging one inbox answer.
struct InboxMerge {
  std::vector<std::string> new_keys;  // keys of the cards appended, in answer order, each once
  KeySet answer_keys;                 // keys of every usable record of the answer
};

// What one usable inbox record says about its card.
struct InboxItem {
  Qso qso;
  std::optional<Date> received;  // EQSL_QSLRDATE, when it reads as a date
  bool swl = false;              // APP_EQSL_SWL is exactly "Y" or "y"
  bool ag = false;               // APP_EQSL_AG likewise
};

// The item of one record, or none when the record gives no contact.
std::optional<InboxItem> inbox_item_from_adif(const AdifFields& record);
std::optional<InboxItem> inbox_item_from_adif(const AdifRecord& record);

// The items of every usable record of an inbox answer, in order.
std::vector<InboxItem> read_inbox_items(std::string_view bytes);

// Merges items into a card list one at a time, keeping its key map current so that a later
// item finds the card an earlier one appended.
class InboxMerger {
 public:
  explicit InboxMerger(CardList& cards);
  void add(InboxItem item);
  InboxMerge finish() && { return std::move(result_); }

 private:
  CardList& cards_;
  KeyMap index_;
  InboxMerge result_;
};

// A known card takes the item's contact and flags (and its date when it has one); a `Gone`
// card becomes `Unknown`; an unknown key appends a new `Unknown` card.
InboxMerge merge_inbox_items(CardList& cards, std::vector<InboxItem> items);
InboxMerge merge_inbox_records(CardList& cards, const std::vector<AdifRecord>& answer);

// Applies the service's list of cards still to confirm: listed cards become `Unconfirmed`,
// unlisted `Unknown` cards become `Confirmed`; returns the keys of the unlisted `Unconfirmed`
// cards, in card order, for a check against the other answers.
std::vector<std::string> apply_unconfirmed_list(CardList& cards, const KeySet& unconfirmed);

// Settles the checked cards: found in `answers` they become `Confirmed` with an empty note,
// otherwise `Gone` with the note kept; `sent_at` is cleared either way.
void resolve_unconfirmed_checks(CardList& cards, const std::vector<std::string>& to_check,
                                const KeySet& answers);

// The position of the first card at or after `from` whose match key is `key`. Linear: one key
// per card, for single look-ups.
std::optional<std::size_t> find_card_by_key(const CardList& cards, std::string_view key,
                                            std::size_t from = 0);

}  // namespace quiravel
