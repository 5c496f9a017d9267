#pragma once
// The actions of the pages that need a native file dialog: importing the station log,
// choosing the cards folder and saving an ADIF export. A page leaves one in the App; the next
// frame carries it out first thing, before it takes the shared lock, so the dialog and the
// file work never hold up the worker. The lock is taken only to store the result.

#include <memory>
#include <string>
#include <variant>

#include "core/shared_state.hpp"
#include "pages/log/log_import.hpp"
#include "platform/file_dialogs.hpp"

namespace quiravel {

struct ImportLog {
  friend bool operator==(const ImportLog&, const ImportLog&) = default;
};
struct ChooseImagesFolder {
  friend bool operator==(const ChooseImagesFolder&, const ChooseImagesFolder&) = default;
};
struct ExportAdif {
  std::string file_name;  // the name the save dialog proposes ("eqsl.adi", "swl.adi", "log.adi")
  std::string text;       // the whole ADIF file
  friend bool operator==(const ExportAdif&, const ExportAdif&) = default;
};

using PendingFileAction = std::variant<ImportLog, ChooseImagesFolder, ExportAdif>;

// Carries out `action`: shows its dialog, writes the file or stores the folder without the
// lock, then takes the lock of `shared` briefly to store the result and report it on the
// status line and in the activity log. An import's file is read by `importer` on a thread of
// its own, and its result applied by a later frame; while one runs, another is not started.
// Called without the lock held. Never throws.
void carry_out_file_action(PendingFileAction action, FileDialogs& dialogs, const std::shared_ptr<SharedState>& shared,
                           LogImporter& importer);

}  // namespace quiravel
