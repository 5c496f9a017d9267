/*
 * Builds the core state from the data folder. load_core_files reads the settings, pacing state and
 * country table, with no lock and no account opened. Its result can go to open_active_account,
 * which finds the archive through those settings. load_core_state chains both stages in one call.
 */
#include "core/accounts.hpp"
#include "core/state_files.hpp"
#include "model/paths.hpp"
#include "platform/files.hpp"

namespace quiravel {
namespace {

// An unreadable file and an invalid table both give null, so loading continues without countries.
std::shared_ptr<const CountryTable> load_country_table(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return nullptr;
  auto table = parse_country_file(decode_country_file(std::move(*bytes)));
  if (!table.valid()) return nullptr;
  return std::make_shared<const CountryTable>(std::move(table));
}

}  // namespace

CoreState load_core_files(const std::filesystem::path& data_dir, bool screenshot_mode, const Services& services) {
  CoreState st;
  st.data_dir = data_dir;
  st.screenshot_mode = screenshot_mode;
  st.settings = load_settings_file(data_dir / path_from_utf8(settings_file_name), *services.clocks, st.storage);
  st.settings.rules = clamp_rules(st.settings.rules);
  // An index past the end becomes the last account: 7 with three accounts gives 2. An empty list
  // gives 0, which active_account reads as none.
  if (st.settings.active >= st.settings.accounts.size()) {
    st.settings.active = st.settings.accounts.empty() ? 0 : st.settings.accounts.size() - 1;
  }
  st.pacer = load_pacer_file(data_dir / path_from_utf8(pacer_file_name), *services.clocks, st.storage);
  st.country_table = load_country_table(data_dir / path_from_utf8(country_file_name));
  return st;
}

CoreState open_active_account(CoreState st, const Services& services) {
  // The archive and the password are read through the same path as every later account change.
  SharedState shared(std::move(st), services);
  Locked state = shared.lock();
  read_account_archive(state);
  // The state is moved out before `state` unlocks and `shared` is destroyed.
  return std::move(*state);
}

CoreState load_core_state(const std::filesystem::path& data_dir, bool screenshot_mode, const Services& services) {
  SharedState shared(load_core_files(data_dir, screenshot_mode, services), services);
  Locked state = shared.lock();
  load_account_archive(state);
  return std::move(*state);
}

}  // namespace quiravel
