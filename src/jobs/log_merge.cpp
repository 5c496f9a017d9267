#include "jobs/log_merge.hpp"

#include <new>
#include <utility>

namespace quiravel {

LogMergeWork prepare_log_merge_off_lock(SharedState& shared, QsoBatches contacts, bool in_outbox) {
  LogMergeWork work;
  AccountSnapshot snapshot;
  {
    Locked state = shared.lock();
    work.log_version = state->log_version;
    work.cards_version = state->data_version;
    snapshot = state->account_data.snapshot(state);
  }
  ChunkOrphans orphans;  // freed on return, outside the lock
  const auto let_go = [&] {
    Locked state = shared.lock();
    orphans = snapshot.release(state);
  };
  try {
    work.prepared = prepare_log_merge(snapshot->log, std::move(contacts), in_outbox);
    const LogList& merged = work.prepared.merged();
    work.tables = std::make_shared<LogTables>();
    work.tables->index = LogIndex(merged);
    // The cards are read from the snapshot, which is let go as soon as they are compared.
    work.tables->comparisons = compare_cards_with_log(snapshot->cards, merged, work.tables->index);
  } catch (...) {
    let_go();
    throw;
  }
  let_go();
  work.tables->order.make_all(work.prepared.merged(), work.tables->index.by_time());
  return work;
}

std::size_t apply_log_merge_work(Locked& state, LogMergeWork&& work, bool in_outbox, LogList& old_log) {
  std::size_t added = 0;
  bool swapped = false;
  // The comparisons were made with the cards of the snapshot: they still hold when every change
  // since then left the cards' contacts and states as they were.
  const bool cards_as_compared = work.tables && work.tables->comparisons &&
                                 work.tables->comparisons->log_matches.size() == state->account_data->cards.size() &&
                                 cards_changed_since(*state, work.cards_version).has_value();
  try {
    AccountData& data = state->account_data.edit();
    if (state->log_version == work.log_version) {
      added = work.prepared.appended();
      old_log = apply_log_merge(data.log, std::move(work.prepared));
      swapped = true;
    } else {
      added = merge_log_qsos(data, std::move(work.prepared).take_contacts(), in_outbox);
    }
  } catch (const std::bad_alloc&) {
    note_log_changed(*state);
    throw;
  }
  note_log_changed(*state);
  if (swapped && work.tables) {
    if (!cards_as_compared) work.tables->comparisons.reset();
    state->log_tables = std::move(work.tables);
    state->log_tables_version = state->log_version;
    state->log_tables_cards_version = state->data_version;
  }
  return added;
}

}  // namespace quiravel
