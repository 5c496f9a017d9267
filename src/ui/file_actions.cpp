#include "ui/file_actions.hpp"

#include <new>
#include <utility>
#include <vector>

#include "adif/convert.hpp"
#include "core/activity.hpp"
#include "i18n/tr.hpp"
#include "merge/log.hpp"
#include "platform/files.hpp"

namespace quiravel {
namespace {

constexpr std::string_view no_dialog_text = "Non riesco ad aprire la finestra di scelta.";
constexpr std::string_view no_memory_text = "Memoria insufficiente per importare quel file.";
constexpr std::size_t mebibyte = 1024 * 1024;

// Every change of the log moves both versions: the pages rebuild their lists, and the lists
// the worker keeps from the log are made again.
void mark_log_changed(Locked& state) {
  state->data_version += 1;
  state->log_version += 1;
  state->archive_dirty = true;
}

void report(SharedState& shared, LogKind kind, std::string_view italian) {
  Locked state = shared.lock();
  push_log_and_status(state, kind, tr(italian));
}

// The dialog's path; none after a cancel (nothing to do) or after a dialog that could not be
// shown, which is reported.
std::optional<std::filesystem::path> chosen_path(DialogResult result, SharedState& shared) {
  if (!result) {
    report(shared, LogKind::Error, no_dialog_text);
    return std::nullopt;
  }
  return std::move(*result);
}

// What reading and converting the chosen file gave, before the lock is taken.
struct ReadLog {
  QsoBatches qsos;
  std::size_t count = 0;
  std::optional<std::string> error;  // the message instead of contacts
};

ReadLog read_log_file(const std::filesystem::path& path, const FileActionLimits& limits) {
  ReadLog out;
  try {
    auto bytes = read_whole_file_capped(path, limits.log_import_bytes);
    if (!bytes) {
      out.error = bytes.error() == ReadFailure::TooLarge
                      ? trf("Quel file è troppo grande per un log ADIF (al massimo {} MB).",
                            (limits.log_import_bytes + mebibyte - 1) / mebibyte)
                      : std::string(tr("Non riesco a leggere quel file."));
      return out;
    }
    // Parsed and converted here, outside the lock; the bytes go as soon as the contacts exist.
    out.qsos = read_adif_qso_batches(*bytes);
    for (const auto& batch : out.qsos) out.count += batch.size();
  } catch (const std::bad_alloc&) {
    out.qsos = {};
    out.count = 0;
    out.error = std::string(tr(no_memory_text));
  }
  return out;
}

// The merge is worked out on a snapshot of the log without the lock, which is then taken only
// to swap the merged log in, so a large import does not stop the worker or the next frames.
// When the log changed in between, the contacts are merged under the lock instead. The old log
// is freed after the lock is let go.
void merge_into_log(SharedState& shared, QsoBatches qsos, std::size_t read_count) {
  std::uint64_t seen_version = 0;
  CopyOnWrite<AccountData>::Snapshot snapshot;
  {
    Locked state = shared.lock();
    seen_version = state->log_version;
    snapshot = state->account_data.snapshot();
  }
  PreparedLogMerge prepared = prepare_log_merge(snapshot->log, std::move(qsos), false);
  snapshot.release();  // a snapshot still held would make the edit below copy the account data
  std::vector<LogEntry> old_log;
  Locked state = shared.lock();
  std::size_t added = 0;
  try {
    AccountData& data = state->account_data.edit();
    if (state->log_version == seen_version) {
      added = prepared.appended();
      old_log = apply_log_merge(data.log, std::move(prepared));
    } else {
      added = merge_log_qsos(data, std::move(prepared).take_contacts(), false);
    }
  } catch (const std::bad_alloc&) {
    // Part of the contacts may be in the log already: they are kept, shown and saved.
    mark_log_changed(state);
    push_log_and_status(state, LogKind::Error, tr(no_memory_text));
    return;
  }
  mark_log_changed(state);
  push_log(state, LogKind::Success, trf("Log importato: {} QSO letti, {} nuovi.", read_count, added));
}

void import_log(SharedState& shared, const FileActionLimits& limits, FileDialogs& dialogs) {
  const auto path = chosen_path(
      dialogs.open_file({std::string(tr("Scegli il log della tua stazione")),
                         {{"Log ADIF", {"adi", "adif"}}, {std::string(tr("Tutti i file")), {"*"}}}}),
      shared);
  if (!path) return;
  ReadLog read = read_log_file(*path, limits);
  if (read.error || read.count == 0) {
    Locked state = shared.lock();
    if (read.error) return push_log_and_status(state, LogKind::Error, *read.error);
    return push_log_and_status(state, LogKind::Error,
                               tr("In quel file non ci sono QSO. Serve un log in formato ADIF (.adi)."));
  }
  merge_into_log(shared, std::move(read.qsos), read.count);
}

void choose_images_folder(SharedState& shared, FileDialogs& dialogs) {
  auto path = chosen_path(dialogs.pick_folder({std::string(tr("Dove salvare le cartoline"))}), shared);
  if (!path) return;
  Locked state = shared.lock();
  state->settings.images_dir = std::move(*path);
  state->settings_dirty = true;
}

void export_adif(SharedState& shared, ExportAdif& action, FileDialogs& dialogs) {
  const auto path = chosen_path(dialogs.save_file({{}, std::move(action.file_name), {{"ADIF", {"adi"}}}}), shared);
  if (!path) return;
  // Every write, the flush to the disk and the close are checked: a short file is a failure.
  const bool written = write_file_synced(*path, action.text).has_value();
  report(shared, written ? LogKind::Success : LogKind::Error,
         written ? "Elenco esportato." : "Non riesco a scrivere quel file.");
}

}  // namespace

void carry_out_file_action(PendingFileAction action, FileDialogs& dialogs, SharedState& shared,
                           const FileActionLimits& limits) {
  try {
    if (std::holds_alternative<ImportLog>(action)) {
      import_log(shared, limits, dialogs);
    } else if (std::holds_alternative<ChooseImagesFolder>(action)) {
      choose_images_folder(shared, dialogs);
    } else {
      export_adif(shared, std::get<ExportAdif>(action), dialogs);
    }
  } catch (const std::bad_alloc&) {
    try {
      report(shared, LogKind::Error, no_memory_text);
    } catch (const std::bad_alloc&) {
      // Not even the message fits: the action is dropped, nothing changed.
    }
  }
}

}  // namespace quiravel
