#pragma once
// Merging contacts into the station log: the import of a log file and the outbox read. One
// log entry per match key; a contact already in the log only fills its empty fields.

#include <cstddef>
#include <vector>

#include "adif/convert.hpp"
#include "adif/reader.hpp"
#include "model/keys.hpp"
#include "model/records.hpp"

namespace quiravel {

// Returns the number of entries appended. The outbox read passes true, the import false.
// Costs one match key per log entry and per contact, and one probe each; the keys of the log
// are looked up among the contacts' keys, so a small batch into a large log stays cheap.
std::size_t merge_log_qsos(AccountData& data, std::vector<Qso> qsos, bool in_outbox);
// The same with the lists of a large import (read_adif_qso_batches), one after the other.
std::size_t merge_log_qsos(AccountData& data, QsoBatches batches, bool in_outbox);
// The same with the usable records of an ADIF answer, converted in order.
std::size_t merge_log_records(AccountData& data, const std::vector<AdifRecord>& records, bool in_outbox);

// A large merge in two steps, so that the shared lock is held only to swap the result in:
//
//   1. with the lock: take a snapshot of the account data and note the log version; without
//      it: `prepare_log_merge` on the snapshot's log, then let the snapshot go (a snapshot
//      still held would make the next change copy the account data);
//   2. with the lock: when the log version has not moved, `apply_log_merge`, which swaps the
//      merged log in and hands back the old one, to be freed after the lock is let go; when it
//      has moved, `merge_log_qsos` with `take_contacts()` instead.
//
// The result is the same as one `merge_log_qsos` on the log it was prepared from.
class PreparedLogMerge {
 public:
  PreparedLogMerge() = default;

  std::size_t appended() const noexcept { return appended_; }
  // The log as it will be once swapped in.
  const LogList& merged() const noexcept { return merged_; }
  // The contacts, as they were given, for the fallback of step 2.
  QsoBatches take_contacts() && { return std::move(contacts_); }

 private:
  friend PreparedLogMerge prepare_log_merge(const LogList& log, QsoBatches batches, bool in_outbox);
  friend LogList apply_log_merge(LogList& log, PreparedLogMerge&& merge);

  LogList merged_;
  QsoBatches contacts_;
  std::size_t appended_ = 0;
};

// Works out the merge of `qsos` (or of the lists of a large import) into a copy of `log`; the
// log itself is only read.
PreparedLogMerge prepare_log_merge(const LogList& log, std::vector<Qso> qsos, bool in_outbox);
PreparedLogMerge prepare_log_merge(const LogList& log, QsoBatches batches, bool in_outbox);

// Puts the merged log in place of `log`, which must still be the log the merge was prepared
// from; returns the old log, to be freed outside the lock.
LogList apply_log_merge(LogList& log, PreparedLogMerge&& merge);

}  // namespace quiravel
