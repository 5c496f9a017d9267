#pragma once
// The contacts offered for upload by the confirm-and-send dialog, built from log rows or from
// received cards.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/match.hpp"
#include "model/records.hpp"

namespace quiravel {

// One contact offered for upload.
struct UploadItem {
  Qso qso;                         // exactly the contact that will be sent
  std::optional<std::string> key;  // match key of the card it confirms; none for a log contact alone
  bool from_card = false;          // the data come from the received card, not from the user's log

  friend bool operator==(const UploadItem&, const UploadItem&) = default;
};

// One item per log position, in order: a copy of the entry's contact, no key, not from a card.
// Positions outside the log are passed over.
std::vector<UploadItem> log_rows_upload_items(const LogList& log, const std::vector<std::size_t>& positions);

// The item that confirms the contact card at `position`: the matching log entry's contact
// when the match is Exact, otherwise the card's own contact with the reports turned round (and
// `from_card` set). None when `position` is past the cards. A match whose index lies outside
// the log counts as NotInLog.
std::optional<UploadItem> upload_item_for_card(const AccountData& data, std::size_t position, const LogMatch& match);

// The item built from the received card alone, for a listener's report; `from_card` unless the
// log shows the user on the air on that band and mode. None when `position` is past the cards.
std::optional<UploadItem> upload_item_from_card(const AccountData& data, std::size_t position, const SwlMatch& match);

// An item by `upload_item_for_card` for each listed card that is still to confirm, in list
// order (a missing LogMatch reads as NotInLog).
std::vector<UploadItem> confirm_candidates(const std::vector<std::size_t>& rows, const AccountData& data,
                                           const std::vector<LogMatch>& log_matches);

}  // namespace quiravel
