#include "merge/log.hpp"

#include "adif/convert.hpp"

namespace quiravel {

LogMerger::LogMerger(LogList& log, bool in_outbox)
    : log_(log), index_(log_key_index(log)), in_outbox_(in_outbox) {}

bool LogMerger::add(Qso q) {
  std::string key = qso_match_key(q);
  if (const auto it = index_.find(key); it != index_.end() && it->second < log_.size()) {
    LogEntry& e = log_[it->second];
    e.in_outbox = e.in_outbox || in_outbox_;
    if (e.qso.rst_sent.empty()) e.qso.rst_sent = std::move(q.rst_sent);
    if (e.qso.country.empty()) e.qso.country = std::move(q.country);
    if (e.qso.prop_mode.empty()) {
      e.qso.prop_mode = std::move(q.prop_mode);
      e.qso.sat_name = std::move(q.sat_name);  // replaced even when the new one is empty
    }
    return false;
  }
  index_.insert_or_assign(std::move(key), log_.size());
  log_.push_back(LogEntry{std::move(q), in_outbox_});
  return true;
}

std::size_t merge_log_qsos(AccountData& data, std::vector<Qso> qsos, bool in_outbox) {
  LogMerger merger(data.log, in_outbox);
  std::size_t added = 0;
  for (Qso& q : qsos) {
    if (merger.add(std::move(q))) ++added;
  }
  return added;
}

std::size_t merge_log_records(AccountData& data, const std::vector<AdifRecord>& records, bool in_outbox) {
  LogMerger merger(data.log, in_outbox);
  std::size_t added = 0;
  for (const AdifRecord& record : records) {
    if (std::optional<Qso> q = adif_record_to_qso(record); q && merger.add(std::move(*q))) ++added;
  }
  return added;
}

}  // namespace quiravel
