#pragma once
// Merging contacts into the station log: the import of a log file and the outbox read. One
// log entry per match key; a contact already in the log only fills its empty fields.

#include <cstddef>
#include <vector>

#include "adif/reader.hpp"
#include "model/keys.hpp"
#include "model/records.hpp"

namespace quiravel {

// Merges contacts into a log one at a time, keeping its key map current.
class LogMerger {
 public:
  LogMerger(LogList& log, bool in_outbox);
  // True when the contact was appended as a new entry.
  bool add(Qso q);

 private:
  LogList& log_;
  KeyMap index_;
  bool in_outbox_;
};

// Returns the number of entries appended. The outbox read passes true, the import false.
std::size_t merge_log_qsos(AccountData& data, std::vector<Qso> qsos, bool in_outbox);
// The same with the usable records of an ADIF answer, converted in order.
std::size_t merge_log_records(AccountData& data, const std::vector<AdifRecord>& records, bool in_outbox);

}  // namespace quiravel
