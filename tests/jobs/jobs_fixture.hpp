#pragma once
// A shared state built by hand around one account, virtual clocks, a scripted client and
// small makers of contacts, cards and inbox answers.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adif/writer.hpp"
#include "client/client.hpp"
#include "core/shared_state.hpp"
#include "jobs/chooser.hpp"
#include "jobs/executor.hpp"
#include "jobs/worker.hpp"
#include "platform/memory_password_store.hpp"
#include "test_files/temp_dir.hpp"
#include "test_records/qso.hpp"

namespace quiravel::testing {

namespace fs = std::filesystem;

inline Card card(Qso q, Status confirm = Status::Unknown) {
  Card c;
  c.qso = std::move(q);
  c.confirm = confirm;
  return c;
}

// An inbox or outbox answer as the service's ".adi" file holds it.
inline std::string adif_of(const std::vector<Qso>& qsos) { return write_adif_for_upload(qsos, {}); }

inline const char* kind_name(const Job& job) {
  static constexpr const char* names[] = {"InboxSync", "ReadOutbox", "UploadBatch", "FetchImage", "FetchCountryFile"};
  return names[job.index()];
}

// A client that answers from scripts and records every call with the virtual time it came.
class ScriptedClient final : public EqslClient {
 public:
  struct Call {
    std::string what;  // "log", "image", "upload", "country"
    Instant at;
    std::string page;
    FieldList extra;
    Credentials who;
    Qso qso;
    std::string mode;
    std::string adif;
  };

  explicit ScriptedClient(Clocks& clocks) : clocks_(clocks) {}

  // Answers in order; when a list runs dry: an empty log, a small JPEG, every contact added.
  std::deque<expected<std::string, ClientError>> logs;
  std::deque<expected<CardImage, ClientError>> images;
  std::deque<expected<UploadReport, ClientError>> uploads;
  std::deque<expected<std::string, ClientError>> country_files;
  std::vector<Call> calls;
  // Runs inside every call, as if the window changed something while the request ran.
  std::function<void()> during_call;

  expected<CardImage, ClientError> fetch_card_image(const Credentials& who, const Qso& q, std::string_view mode) override {
    record({"image", clocks_.utc_now(), {}, {}, who, q, std::string(mode), {}});
    if (images.empty()) return jpeg();
    auto next = std::move(images.front());
    images.pop_front();
    return next;
  }

  expected<std::string, ClientError> download_log(std::string_view page, const Credentials& who,
                                                  const FieldList& extra) override {
    record({"log", clocks_.utc_now(), std::string(page), extra, who, {}, {}, {}});
    if (logs.empty()) return std::string();
    auto next = std::move(logs.front());
    logs.pop_front();
    return next;
  }

  expected<UploadReport, ClientError> upload_adif(const Credentials& who, std::string_view adif) override {
    record({"upload", clocks_.utc_now(), {}, {}, who, {}, {}, std::string(adif)});
    if (!uploads.empty()) {
      auto next = std::move(uploads.front());
      uploads.pop_front();
      return next;
    }
    UploadReport all;
    for (std::size_t p = 0; (p = adif.find("<EOR>", p)) != std::string_view::npos; ++p) ++all.added;
    all.total = all.added;
    return all;
  }

  expected<std::string, ClientError> download_country_file(std::string_view address) override {
    record({"country", clocks_.utc_now(), std::string(address), {}, {}, {}, {}, {}});
    if (country_files.empty()) return unexpected(ClientError{ClientErrorKind::Unreachable, {}});
    auto next = std::move(country_files.front());
    country_files.pop_front();
    return next;
  }

  static CardImage jpeg(bool throttled = false) {
    return CardImage{{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}, "jpg", throttled};
  }

  std::vector<Call> calls_of(std::string_view what) const {
    std::vector<Call> out;
    for (const Call& c : calls) {
      if (c.what == what) out.push_back(c);
    }
    return out;
  }

 private:
  void record(Call c) {
    calls.push_back(std::move(c));
    if (during_call) during_call();
  }
  Clocks& clocks_;
};

class JobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = test_files::make_temp_dir("qv-jobs");
    fs::create_directories(root / "dati");
    clocks = std::make_shared<FakeClocks>(make_instant(2025, 3, 1, 12, 0, 0));
    client = std::make_unique<ScriptedClient>(*clocks);
    env.keep_awake = keep_awake;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // One account "N0CALL" with its password, the automatic sync off.
  CoreState base_state() const {
    CoreState s;
    s.data_dir = root / "dati";
    s.settings.accounts = {Account{"N0CALL", ""}};
    s.settings.active = 0;
    s.settings.auto_sync_hours = 0;
    s.password = "segreta";
    return s;
  }

  SharedState& start(CoreState s) {
    shared = std::make_unique<SharedState>(std::move(s), Services{clocks, std::make_shared<MemoryPasswordStore>(), root / "Documenti"});
    return *shared;
  }
  SharedState& start() { return start(base_state()); }

  Locked lock() { return shared->lock(); }
  Instant now() const { return clocks->utc_now(); }
  fs::path cards_folder() const { return root / "Documenti" / "Cartoline eQSL" / "N0CALL"; }

  // Chooses and runs one job as a worker cycle would; false when there was none.
  bool run_next_job() {
    std::optional<Job> job;
    JobOrigin origin;
    {
      Locked st = lock();
      const Instant t = clocks->utc_now();
      job = choose_next_job(st, t, clocks->local_hour(t));
      if (job) origin = job_origin(*st);
    }
    if (!job) return false;
    run_job(env, *shared, *client, *job, origin);
    return true;
  }

  // Newest first, as the activity log keeps them.
  std::vector<std::string> activity_texts() {
    std::vector<std::string> out;
    Locked st = lock();
    for (const auto& e : st->activity_log) out.push_back(e.text);
    return out;
  }

  fs::path root;
  std::shared_ptr<FakeClocks> clocks;
  std::unique_ptr<ScriptedClient> client;
  std::shared_ptr<FakeKeepAwake> keep_awake = std::make_shared<FakeKeepAwake>();
  WorkerEnv env;
  std::unique_ptr<SharedState> shared;
};

}  // namespace quiravel::testing
