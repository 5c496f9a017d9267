// The upload of confirming contacts: each warning of the service's reply is tied to the contact
// it speaks of, which marks that card as refused, or as sent when the contact was a duplicate.
#include <algorithm>
#include <limits>
#include <new>
#include <optional>

#include "adif/writer.hpp"
#include "core/activity.hpp"
#include "core/state_files.hpp"
#include "i18n/tr.hpp"
#include "jobs/card_lookup.hpp"
#include "jobs/executor.hpp"
#include "jobs/job_run.hpp"
#include "jobs/log_merge.hpp"
#include "merge/log.hpp"
#include "model/text.hpp"

namespace quiravel {
namespace {

constexpr bool is_call_char(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/';
}

// Whether some maximal run of call characters in `text` is exactly `call`.
bool has_call_run(std::string_view text, std::string_view call) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_call_char(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && is_call_char(text[end])) ++end;
    if (text.substr(i, end - i) == call) return true;
    i = end;
  }
  return false;
}

expected<UploadReport, ClientError> send_batch(const JobRun& run, const UploadBatch& job) {
  if (run.origin.demo) {
    UploadReport report;
    report.added = report.total = static_cast<std::uint32_t>(job.items.size());
    return report;
  }
  std::vector<Qso> qsos;
  qsos.reserve(job.items.size());
  for (const PendingUpload& item : job.items) qsos.push_back(item.qso);
  return run.client.upload_adif(job.credentials, write_adif_for_upload(qsos, job.credentials.nick));
}

std::string failure_text(const ClientError& error) {
  return trf("Invio non riuscito. {} Prima di riprovare aggiorna l'elenco: qualche QSO potrebbe essere passato.",
             client_error_text(error));
}

void store_upload_failure(Locked& state, const ClientError& error) {
  CoreState& st = *state;
  if (error.kind == ClientErrorKind::LoginRejected || error.kind == ClientErrorKind::AmbiguousAccount) {
    st.login_failed = true;
  }
  // Some contacts may have reached the service all the same: the user refreshes before trying
  // again, so nothing is sent twice.
  st.upload_queue.clear();
  push_log(state, LogKind::Error, failure_text(error));
}

// What the reply says of one contact of the batch.
struct ItemVerdict {
  const std::string* warning = nullptr;  // the first warning that names it
  bool duplicate = false;                // already in the outbox: as good as sent
  bool refused = false;
};

// The warning of each item: the first one, in reply order, that names its contact.
std::vector<ItemVerdict> item_verdicts(const UploadBatch& job, const UploadReport& report) {
  std::vector<ItemVerdict> out(job.items.size());
  for (std::size_t i = 0; i < job.items.size(); ++i) {
    for (const std::string& w : report.warnings) {
      if (!warning_names_qso(w, job.items[i].qso)) continue;
      // The service writes "Duplicate"; a warning without that word refuses the contact.
      out[i].warning = &w;
      out[i].duplicate = w.find("uplicate") != std::string::npos;
      out[i].refused = !out[i].duplicate;
      break;
    }
  }
  return out;
}

// What the reply makes of each item, and the contacts that join the log: every item but the
// refused ones, and but those without a warning when the counts say that some of them stayed
// out (a warning without date and call, "0 out of 0" for a file the service did not
// understand): which of them got in cannot be told, so none of them counts as sent.
struct UploadOutcome {
  std::vector<ItemVerdict> verdicts;
  std::size_t tied = 0;  // items with a warning
  bool untied_unsure = false;
  std::vector<Qso> accepted;
};

UploadOutcome upload_outcome(const UploadBatch& job, const UploadReport& report) {
  UploadOutcome out;
  out.verdicts = item_verdicts(job, report);
  const std::size_t sent = job.items.size();
  out.tied = static_cast<std::size_t>(
      std::count_if(out.verdicts.begin(), out.verdicts.end(), [](const ItemVerdict& v) { return v.warning != nullptr; }));
  const std::size_t not_added = sent - std::min<std::size_t>(report.added, sent);
  out.untied_unsure = not_added > out.tied;
  for (std::size_t i = 0; i < sent; ++i) {
    const ItemVerdict& v = out.verdicts[i];
    if ((v.warning == nullptr && out.untied_unsure) || v.refused) continue;
    out.accepted.push_back(job.items[i].qso);
  }
  return out;
}

// The accepted contacts merged into a copy of the log without the lock, with the merged log's
// tables and the cards compared with it, so that neither this job's locked step nor the
// window's next frame walks the log. None when no contact joins the log.
std::optional<LogMergeWork> prepare_upload_merge(const JobRun& run, const UploadOutcome& outcome) {
  if (outcome.accepted.empty()) return std::nullopt;
  QsoBatches batches;
  batches.push_back(outcome.accepted);
  return prepare_log_merge_off_lock(run.shared, std::move(batches), true);
}

// `old_log` receives the log the merge replaced, to be freed after the lock is let go.
void store_upload_report(Locked& state, const UploadBatch& job, const UploadReport& report, UploadOutcome& outcome,
                         std::optional<LogMergeWork>& merge, LogList& old_log) {
  CoreState& st = *state;
  const Instant now = state.services().clocks->utc_now();
  const std::vector<ItemVerdict>& verdicts = outcome.verdicts;
  const std::size_t sent = job.items.size();
  const std::size_t tied = outcome.tied;
  std::size_t refused = 0;
  std::size_t unsure = 0;
  {
    AccountData& data = st.account_data.edit();
    KeySet wanted;
    for (const PendingUpload& item : job.items) {
      if (item.key) wanted.insert(*item.key);
    }
    const KeyMap cards = first_card_positions(data.cards, &wanted);
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < sent; ++i) {
      const PendingUpload& item = job.items[i];
      const ItemVerdict& v = verdicts[i];
      if (v.warning == nullptr && outcome.untied_unsure) {
        ++unsure;
        continue;
      }
      if (item.key) {
        if (const auto found = cards.find(*item.key); found != cards.end()) {
          Card& card = data.cards[found->second];
          if (v.refused) {
            card.note = trf("Rifiutata da eQSL: {}", *v.warning);
            bound_text(card.note, stored_text_max_chars);
          } else {
            card.sent_at = now;
            card.note = v.duplicate ? std::string(tr("Il QSO era già nel tuo outbox.")) : std::string();
          }
          changed.push_back(found->second);
        }
      }
      if (v.refused) ++refused;
    }
    // A sent mark and a note change neither the card's contact nor its confirmation: noted as
    // such, the comparisons prepared with the merge still hold for the cards.
    note_cards_changed(st, changed);
  }
  if (merge) {
    (void)apply_log_merge_work(state, std::move(*merge), true, old_log);
  } else if (!outcome.accepted.empty()) {
    // The merge could not be prepared (memory ran short then): merged here instead.
    (void)merge_log_qsos(st.account_data.edit(), std::move(outcome.accepted), true);
    note_log_changed(st);
  }
  for (const std::string& w : report.warnings) push_activity(state, LogKind::Info, "eQSL: " + w);

  if (report.added == 0 && report.total == 0 && tied == 0 && sent > 0) {
    return push_log(state, LogKind::Error,
                    trf("eQSL non ha accettato il file inviato (0 QSO su 0): nessuno dei {} QSO risulta registrato.", sent));
  }
  std::string summary = trf("eQSL ha registrato {} QSO su {}.", report.added, report.total);
  LogKind kind = LogKind::Success;
  if (refused == 0 && unsure == 0) {
    if (report.added < report.total) summary += tr(" Gli altri erano già presenti.");
  } else {
    if (refused > 0) summary += trf(" {} non accettati: il motivo è accanto alla cartolina.", refused);
    if (unsure > 0) {
      summary += trf(" Non si sa quali: {} non sono segnati come inviati; aggiorna l'elenco prima di rinviarli.", unsure);
    }
    kind = LogKind::Error;
  }
  push_log(state, kind, std::move(summary));
}

// The data the batch was sent for were replaced while it ran (another account, the demo): its
// result cannot be recorded, but what reached the service must not go unsaid.
void report_dropped_upload(Locked& state, const UploadBatch& job, const expected<UploadReport, ClientError>& report) {
  if (!report) return push_log(state, LogKind::Error, failure_text(report.error()));
  push_log(state, LogKind::Error,
           trf("L'invio di {} QSO a eQSL è finito mentre erano aperti altri dati: qui non risultano inviati. Prima di "
               "rinviarli aggiorna l'elenco di {}.",
               job.items.size(), job.credentials.call));
}

}  // namespace

std::optional<std::uint32_t> find_tagged_number(std::string_view text, std::string_view tag) {
  const std::size_t at = text.find(tag);
  if (at == std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  std::size_t i = at + tag.size();
  const std::size_t first = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  if (i == first) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

bool warning_names_qso(std::string_view warning, const Qso& qso) {
  const std::string w = to_ascii_upper(warning);
  const Clock when = split_seconds(qso.when.secs);
  const auto year = find_tagged_number(w, "Y=");
  const auto month = find_tagged_number(w, "M=");
  const auto day = find_tagged_number(w, "D=");
  bool date = year && month && day && static_cast<std::int64_t>(*year) == when.date.year &&
              *month == when.date.month && *day == when.date.day;
  if (!date) {
    std::string ymd;
    append_key_minutes(ymd, qso.when);
    ymd.resize(ymd.size() - 4);  // without the hour and minute
    date = w.find(ymd) != std::string::npos;
  }
  return date && has_call_run(w, qso.call);
}

void run_upload(const JobRun& run, const UploadBatch& job) {
  const auto report = send_batch(run, job);
  UploadOutcome outcome;
  std::optional<LogMergeWork> merge;
  if (report) {
    outcome = upload_outcome(job, *report);
    try {
      merge = prepare_upload_merge(run, outcome);
    } catch (const std::bad_alloc&) {
      // The contacts are merged under the lock instead.
    }
  }
  LogList old_log;  // freed after the lock is let go
  {
    Locked state = run.shared.lock();
    // Whatever the outcome, from here on the contacts no longer wait: they are marked as sent,
    // or refused, or free to be sent again.
    state->uploads_in_flight.clear();
    if (!finish_job(state, run.origin)) {
      if (!run.origin.demo) report_dropped_upload(state, job, report);
    } else if (report) {
      store_upload_report(state, job, *report, outcome, merge, old_log);
    } else {
      store_upload_failure(state, report.error());
    }
  }
  // What the upload changed is written at once, before the pause, so the sent marks outlive a
  // crash; like the worker's periodic save, the archive is written from a snapshot without the
  // lock, since serialising a large one takes a tenth of a second that the window would wait.
  old_log = LogList();
  save_dirty_state_outside_lock(run.shared);
  if (!run.origin.demo) run.clocks().sleep_for(upload_pause);
}

}  // namespace quiravel
