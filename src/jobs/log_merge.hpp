#pragma once
// A large merge of contacts into the active account's log that holds the shared lock only to
// take a snapshot, to let it go and to swap the result in: the outbox read and the import of a
// log file. Merging 200,000 contacts takes a tenth of a second or more, during which neither
// the window nor the worker could take the lock.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "adif/convert.hpp"
#include "core/shared_state.hpp"
#include "merge/log.hpp"

namespace quiravel {

struct LogMergeWork {
  PreparedLogMerge prepared;
  std::uint64_t log_version = 0;    // the version of the log it was worked out against
  std::uint64_t cards_version = 0;  // the data version of the cards compared with it
  std::shared_ptr<LogTables> tables;  // of the merged log, for the window
};

// Takes a snapshot of the active account's data under the lock, works the merge out on its log
// without the lock, and lets the snapshot go under the lock again (a snapshot held on would
// make the next change copy the data; the chunks that only it still held are freed after the
// lock). The merged log's tables, and the comparisons of the snapshot's cards with it, are made
// too, without the lock. Throws what the merge throws (memory running out), the snapshot let go.
LogMergeWork prepare_log_merge_off_lock(SharedState& shared, QsoBatches contacts, bool in_outbox);

// With the lock held: swaps the prepared log in when the log has not moved since the snapshot,
// and leaves its tables for the window (`log_tables`), with the comparisons of the cards when
// every change of the cards since the snapshot was noted (their contacts and states are then
// as they were compared); else merges the contacts into the log as it stands now. Moves
// `data_version` and `log_version` and marks the archive changed, also when nothing was
// appended. Returns the number of entries appended; `old_log` receives the replaced log, to be
// freed after the lock is let go. When memory runs out the contacts merged so far stay (and
// count as a change), and the failure is thrown on.
std::size_t apply_log_merge_work(Locked& state, LogMergeWork&& work, bool in_outbox, LogList& old_log);

}  // namespace quiravel
