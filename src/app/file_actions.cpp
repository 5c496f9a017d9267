#include "app/file_actions.hpp"

#include <new>
#include <utility>
#include <vector>

#include "core/activity.hpp"
#include "i18n/tr.hpp"
#include "pages/log/log_rules.hpp"
#include "platform/files.hpp"

namespace quiravel {
namespace {

constexpr std::string_view no_dialog_text = "Non riesco ad aprire la finestra di scelta.";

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

void import_log(const std::shared_ptr<SharedState>& shared, FileDialogs& dialogs, LogImporter& importer) {
  if (importer.running()) return;  // the import button waits for the running import
  {
    // The button waits for an account; an action left from before it went grey is refused here.
    Locked state = shared->lock();
    if (import_needs_account(*state)) {
      push_log_and_status(state, LogKind::Error, tr(import_needs_account_text));
      return;
    }
  }
  auto path = chosen_path(
      dialogs.open_file({std::string(tr("Scegli il log della tua stazione")),
                         {{"Log ADIF", {"adi", "adif"}}, {std::string(tr("Tutti i file")), {"*"}}}}),
      *shared);
  if (!path) return;
  importer.start(std::move(*path), shared);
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

void carry_out_file_action(PendingFileAction action, FileDialogs& dialogs, const std::shared_ptr<SharedState>& shared,
                           LogImporter& importer) {
  try {
    if (std::holds_alternative<ImportLog>(action)) {
      import_log(shared, dialogs, importer);
    } else if (std::holds_alternative<ChooseImagesFolder>(action)) {
      choose_images_folder(*shared, dialogs);
    } else {
      export_adif(*shared, std::get<ExportAdif>(action), dialogs);
    }
  } catch (const std::bad_alloc&) {
    try {
      report(*shared, LogKind::Error, file_action_no_memory_text);
    } catch (const std::bad_alloc&) {
      // Not even the message fits: the action is dropped, nothing changed.
    }
  }
}

}  // namespace quiravel
