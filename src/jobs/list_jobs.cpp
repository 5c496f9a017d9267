// The outbox read and the country-file download.
#include <memory>

#include "adif/convert.hpp"
#include "adif/reader.hpp"
#include "core/activity.hpp"
#include "core/state_files.hpp"
#include "i18n/tr.hpp"
#include "jobs/executor.hpp"
#include "jobs/job_run.hpp"
#include "jobs/log_merge.hpp"
#include "merge/log.hpp"
#include "model/paths.hpp"

namespace quiravel {
namespace {

struct OutboxAnswer {
  std::size_t records = 0;  // every record received, usable or not
  QsoBatches qsos;          // the records that make a contact, read on a few threads
};

expected<OutboxAnswer, ClientError> fetch_outbox(const JobRun& run, const ReadOutbox& job) {
  OutboxAnswer out;
  if (run.origin.demo) return out;
  auto text = run.client.download_log(outbox_page, job.credentials, {});
  if (!text) return unexpected(std::move(text).error());
  out.qsos = read_adif_qso_batches(*text, &out.records);
  return out;
}

// A downloaded country file, parsed and written outside the lock.
struct CountryDownload {
  std::shared_ptr<const CountryTable> table;  // null: the text holds no country
  bool saved = false;
};

}  // namespace

// The contacts are merged into a copy of the log without the lock (the outbox of a busy station
// holds hundreds of thousands), and the merged log is swapped in under it; only when the log
// moved meanwhile are they merged into it as it stands, under the lock.
void run_read_outbox(const JobRun& run, const ReadOutbox& job) {
  auto answer = fetch_outbox(run, job);
  LogMergeWork merge;
  if (answer) merge = prepare_log_merge_off_lock(run.shared, std::move(answer->qsos), true);
  LogList old_log;  // freed after the lock is let go
  Locked state = run.shared.lock();
  if (!finish_job(state, run.origin)) return;
  if (!answer) return note_job_failure(state, answer.error(), tr("Lettura dell'outbox non riuscita."));
  CoreState& st = *state;
  const Instant now = run.clocks().utc_now();
  const std::size_t appended = apply_log_merge_work(state, std::move(merge), true, old_log);
  st.account_data.edit().last_outbox = now;
  st.outbox_retry_after = add_seconds(now, next_sync_after_success);
  push_log(state, LogKind::Success, trf("Outbox letto: {} QSO, {} nuovi nel tuo log.", answer->records, appended));
}

// Also in the demo: the country file belongs to no account, so it is kept whatever data are
// loaded by the time it arrives.
void run_country_file(const JobRun& run) {
  auto text = run.client.download_country_file(run.env.country_file_address);
  CountryDownload got;
  if (text) {
    CountryTable table = parse_country_file(*text);
    if (table.valid()) {
      got.table = std::make_shared<const CountryTable>(std::move(table));
      std::filesystem::path dir;
      {
        Locked state = run.shared.lock();
        dir = state->data_dir;
      }
      got.saved = write_file_atomically(dir / path_from_utf8(country_file_name), *text).has_value();
    }
  }
  Locked state = run.shared.lock();
  state->job_label.reset();
  if (!text) {
    return push_log(state, LogKind::Error, trf("Elenco dei paesi non scaricato. {}", client_error_text(text.error())));
  }
  if (!got.table) {
    return push_log_and_status(state, LogKind::Error, tr("Il file dei paesi ricevuto non è valido. Riprova più tardi."));
  }
  state->country_table = std::move(got.table);
  state->data_version += 1;
  if (got.saved) {
    push_log_and_status(state, LogKind::Success, tr("Elenco dei paesi scaricato: ora puoi scegliere le cartoline per paese."));
  } else {
    // The table is used all the same, but the next start would not find it.
    push_log_and_status(state, LogKind::Error,
                        tr("Elenco dei paesi scaricato ma non salvato sul disco: varrà fino alla chiusura del programma."));
  }
}

}  // namespace quiravel
