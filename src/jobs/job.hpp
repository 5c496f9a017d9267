#pragma once
// The worker's work items: what the chooser picks and `run_job` carries out, with the
// environment the worker runs in.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "build_config.hpp"
#include "client/requests.hpp"
#include "core/state.hpp"
#include "model/records.hpp"
#include "platform/keep_awake.hpp"

namespace quiravel {

// Read the inbox. `since` is the last sync minus one day; none for a full re-read or before
// the first sync. `full` marks a full re-read, after which cards the service no longer
// returns are Gone.
struct InboxSync {
  Credentials credentials;
  std::optional<Instant> since;
  bool full = false;
};

// Read the outbox: the contacts the user uploaded.
struct ReadOutbox {
  Credentials credentials;
};

// Upload 1 to 50 contacts, in queue order.
struct UploadBatch {
  Credentials credentials;
  std::vector<PendingUpload> items;
};

// Fetch one card's image. `qso` is a copy of the card's contact, `mode` the mode to name in
// the request, `folder` the account's cards folder.
struct FetchImage {
  Credentials credentials;
  std::string key;
  Qso qso;
  std::string mode;
  std::filesystem::path folder;
};

// Download the country file.
struct FetchCountryFile {};

using Job = std::variant<InboxSync, ReadOutbox, UploadBatch, FetchImage, FetchCountryFile>;

// Whose data a job works for: the demo data, or the account that was active (by its key; none
// without one). Taken when the job is chosen; a job stores its results only when the same data
// are still loaded, since the account form and leaving or entering the demo replace them
// whether or not a job runs.
struct JobOrigin {
  bool demo = false;
  std::optional<std::string> account_key;

  friend bool operator==(const JobOrigin&, const JobOrigin&) = default;
};
JobOrigin job_origin(const CoreState& state);

// What the worker needs besides the shared state (whose services give it the UTC clock, the
// monotonic clock, sleeping and the local hour).
struct WorkerEnv {
  std::shared_ptr<KeepAwake> keep_awake;  // null: the system is never kept awake
  // Asks the window to draw again; called from the worker thread without the lock, so it must
  // be safe from any thread and at any time, also while the window shuts down. May be empty.
  std::function<void()> repaint;
  std::string country_file_address = build::country_url;
};

}  // namespace quiravel
