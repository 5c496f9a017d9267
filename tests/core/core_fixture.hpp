#pragma once
// A data folder of its own, a fake password store and virtual clocks for each test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/accounts.hpp"
#include "core/activity.hpp"
#include "core/state_files.hpp"
#include "model/records_json.hpp"
#include "platform/files.hpp"
#include "platform/memory_password_store.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel::testing {

namespace fs = std::filesystem;

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh_folder(); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Starts over with an empty data folder, store and clocks.
  void fresh_folder() {
    if (!root_.empty()) {
      std::error_code ec;
      fs::remove_all(root_, ec);
    }
    root_ = test_files::make_temp_dir("qv-core");
    dir = root_ / "dati";
    fs::create_directories(dir);
    clocks = std::make_shared<FakeClocks>(make_instant(2025, 3, 1, 12, 0, 0));
    store = std::make_shared<MemoryPasswordStore>();
  }

  Services services() const { return Services{clocks, store, root_ / "Documenti"}; }

  std::unique_ptr<SharedState> start(bool screenshot = false) {
    return std::make_unique<SharedState>(load_core_state(dir, screenshot, services()), services());
  }

  void write(const fs::path& name, std::string_view bytes) const {
    fs::create_directories((dir / name).parent_path());
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  // The file's bytes; "" when it cannot be read.
  std::string read(const fs::path& name) const { return read_whole_file(dir / name).value_or(std::string()); }
  bool exists(const fs::path& name) const { return fs::exists(dir / name); }
  // File and folder names in the data folder, sorted.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  void write_settings(const Settings& s) const { write("impostazioni.json", settings_to_json(s).value()); }
  // An archive whose one card carries `marker` as its call, to tell archives apart.
  void write_archive(std::string_view key, std::string_view marker) const {
    AccountData d;
    d.cards.emplace_back().qso.call = std::string(marker);
    write("archivio-" + std::string(key) + ".json", account_data_to_json(d));
  }

  fs::path root_;
  fs::path dir;
  std::shared_ptr<FakeClocks> clocks;
  std::shared_ptr<MemoryPasswordStore> store;
};

inline Settings settings_with(std::vector<Account> accounts, std::size_t active, bool remember = true) {
  Settings s;
  s.accounts = std::move(accounts);
  s.active = active;
  s.remember = remember;
  return s;
}

// The call of the first card of the data in memory: which archive was read ("" for none).
inline std::string loaded_marker(Locked& st) {
  const auto& cards = st->account_data->cards;
  return cards.empty() ? std::string{} : cards.front().qso.call;
}

}  // namespace quiravel::testing
