/*
 * Turns log positions or received cards into contacts offered for upload. When a card's match is
 * Exact its item takes the log entry's contact; otherwise, and for a listener's card,
 * reply_from_card turns the card's own contact round. Both card paths then fill in a report, drop
 * the message and keep the card's match key, which ties the contact to the card it confirms.
 * Positions out of range give no item.
 */
#include "model/upload_items.hpp"

#include "model/groups.hpp"
#include "model/keys.hpp"

namespace quiravel {

namespace {

// The card's contact as the user would send it back: the other station's report becomes the
// received one; the locator and message are the sender's, not ours.
Qso reply_from_card(const Card& card) {
  Qso q = card.qso;
  // The copy still carries the sender's report in rst_sent, so both callers must overwrite that
  // field.
  q.rst_rcvd = card.qso.rst_sent;
  q.grid.clear();
  return q;
}

}  // namespace

std::vector<UploadItem> log_rows_upload_items(const LogList& log, const std::vector<std::size_t>& positions) {
  std::vector<UploadItem> items;
  items.reserve(positions.size());
  for (const std::size_t p : positions) {
    if (p < log.size()) items.push_back(UploadItem{log[p].qso, std::nullopt, false});
  }
  return items;
}

std::optional<UploadItem> upload_item_for_card(const AccountData& data, std::size_t position, const LogMatch& match) {
  if (position >= data.cards.size()) return std::nullopt;
  const Card& card = data.cards[position];
  // Null for an index past the log too, so an Exact match with such an index takes the card branch
  // below.
  const LogEntry* entry = match.kind != LogMatchKind::NotInLog && match.index < data.log.size() ? &data.log[match.index] : nullptr;

  UploadItem item;
  if (entry != nullptr && match.kind == LogMatchKind::Exact) {
    item.qso = entry->qso;
  } else {
    item.qso = reply_from_card(card);
    // A match that is neither Exact nor NotInLog still lends the report the user logged; with no
    // entry it stays empty for default_report.
    item.qso.rst_sent = entry != nullptr ? entry->qso.rst_sent : std::string();
    item.from_card = true;
  }
  if (item.qso.rst_sent.empty()) item.qso.rst_sent = default_report(item.qso);
  item.qso.msg.clear();
  // The card's key is used even when the contact is the log's, because waiting uploads are matched
  // against the cards' fields.
  item.key = qso_match_key(card.qso);
  return item;
}

std::optional<UploadItem> upload_item_from_card(const AccountData& data, std::size_t position, const SwlMatch& match) {
  if (position >= data.cards.size()) return std::nullopt;
  const Card& card = data.cards[position];
  UploadItem item;
  item.qso = reply_from_card(card);
  item.qso.rst_sent = default_report(item.qso);
  item.qso.msg.clear();
  item.key = qso_match_key(card.qso);
  item.from_card = match.kind != SwlMatchKind::OnAir;
  return item;
}

std::vector<UploadItem> confirm_candidates(const std::vector<std::size_t>& rows, const AccountData& data,
                                           const std::vector<LogMatch>& log_matches) {
  std::vector<UploadItem> items;
  for (const std::size_t r : rows) {
    if (r >= data.cards.size() || !is_to_confirm(data.cards[r])) continue;
    if (auto item = upload_item_for_card(data, r, log_match_at(log_matches, r))) items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace quiravel
