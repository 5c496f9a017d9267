#pragma once
// The worker's jobs run for real against a client that answers at once from memory: an image
// download and an outbox read, with a thread that takes the shared lock every millisecond as
// the window does and notes the longest it had to wait.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "client/client.hpp"
#include "core/shared_state.hpp"
#include "jobs/executor.hpp"
#include "merge/inbox.hpp"
#include "model/groups.hpp"
#include "platform/memory_password_store.hpp"

namespace quiravel::bench {

class MemoryClient final : public EqslClient {
 public:
  std::string outbox;  // the ADIF text every log download answers with

  expected<CardImage, ClientError> fetch_card_image(const Credentials&, const Qso&, std::string_view) override {
    return CardImage{{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'}, "jpg", false};
  }
  expected<std::string, ClientError> download_log(std::string_view, const Credentials&, const FieldList&) override {
    return outbox;
  }
  // Every contact sent is added.
  expected<UploadReport, ClientError> upload_adif(const Credentials&, std::string_view adif) override {
    UploadReport all;
    for (std::size_t p = 0; (p = adif.find("<EOR>", p)) != std::string_view::npos; ++p) ++all.added;
    all.total = all.added;
    return all;
  }
  expected<std::string, ClientError> download_country_file(std::string_view) override {
    return unexpected(ClientError{ClientErrorKind::Unreachable, {}});
  }
};

// A shared state with one account ("N0CALL", password known) whose card images go to
// `folder`; nothing is saved unless a save is asked for. Its jobs run in virtual time.
inline std::shared_ptr<SharedState> make_account_core(AccountData data, const std::filesystem::path& folder) {
  CoreState st;
  st.data_dir = folder;
  st.settings.accounts = {Account{"N0CALL", ""}};
  st.settings.active = 0;
  st.settings.images_dir = folder;
  st.password = "segreta";
  st.account_data = std::move(data);
  return std::make_shared<SharedState>(
      std::move(st), Services{std::make_shared<FakeClocks>(), std::make_shared<MemoryPasswordStore>(), folder});
}

inline Credentials account_credentials() { return Credentials{"N0CALL", "segreta", ""}; }

// The image job on the first key of the queue, as the chooser would hand it over; false when
// the queue is empty.
inline bool fetch_next_image(SharedState& shared, EqslClient& client) {
  FetchImage job;
  JobOrigin origin;
  {
    Locked st = shared.lock();
    const AccountData& data = *st->account_data;
    if (data.queue.empty()) return false;
    job.key = data.queue.front();
    const auto pos = find_card_by_key(data.cards, job.key);
    if (!pos) return false;
    job.credentials = account_credentials();
    job.qso = data.cards[*pos].qso;
    job.mode = job.qso.submode.empty() ? job.qso.mode : job.qso.submode;
    job.folder = *st->settings.images_dir;
    st->job_label = "immagine";
    st->current_card_key = job.key;
    origin = job_origin(*st);
  }
  run_job(WorkerEnv{}, shared, client, Job{std::move(job)}, origin);
  return true;
}

inline void read_outbox(SharedState& shared, EqslClient& client) {
  JobOrigin origin;
  {
    Locked st = shared.lock();
    st->job_label = "outbox";
    origin = job_origin(*st);
  }
  run_job(WorkerEnv{}, shared, client, Job{ReadOutbox{account_credentials()}}, origin);
}

// The upload job over the confirming contacts of the first `count` cards still to confirm, as
// the chooser hands a batch over; false when no card is left to confirm.
inline bool upload_confirmations(SharedState& shared, EqslClient& client, std::size_t count) {
  UploadBatch job{account_credentials(), {}};
  JobOrigin origin;
  {
    Locked st = shared.lock();
    const CardList& cards = st->account_data->cards;
    for (std::size_t i = 0; i < cards.size() && job.items.size() < count; ++i) {
      if (is_to_confirm(cards[i])) job.items.push_back(PendingUpload{cards[i].qso, qso_match_key(cards[i].qso)});
    }
    if (job.items.empty()) return false;
    st->job_label = "invio";
    st->uploads_in_flight = job.items;
    origin = job_origin(*st);
  }
  run_job(WorkerEnv{}, shared, client, Job{std::move(job)}, origin);
  return true;
}

// Takes the shared lock every millisecond while it lives, as the window's frames and the
// worker's cycles do, and keeps the longest wait.
class LockProbe {
 public:
  explicit LockProbe(SharedState& shared)
      : thread_([this, &shared] {
          while (!stop_.load()) {
            const auto t0 = std::chrono::steady_clock::now();
            {
              Locked st = shared.lock();
            }
            const auto waited = std::chrono::steady_clock::now() - t0;
            const long long us = std::chrono::duration_cast<std::chrono::microseconds>(waited).count();
            if (us > longest_us_.load()) longest_us_.store(us);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~LockProbe() { stop(); }
  LockProbe(const LockProbe&) = delete;
  LockProbe& operator=(const LockProbe&) = delete;

  double longest_ms() const { return static_cast<double>(longest_us_.load()) / 1e3; }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long long> longest_us_{0};
  std::thread thread_;
};

}  // namespace quiravel::bench
