// A log file read by the App's own import thread while the frames go on, and an import left
// running when the window closes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app_harness.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

using testing::AppHarness;

// `count` contacts a minute apart.
std::string adif_contacts(unsigned count) {
  std::string out = "<EOH>\n";
  for (unsigned i = 0; i < count; ++i) {
    const unsigned hour = i / 60 % 24, minute = i % 60;
    out += "<CALL:6>IK" + std::to_string(i % 10) + "ABC<QSO_DATE:8>202405" + std::to_string(10 + i / 1440 % 18) +
           "<TIME_ON:4>" + (hour < 10 ? "0" : "") + std::to_string(hour) + (minute < 10 ? "0" : "") +
           std::to_string(minute) + "<BAND:3>20m<MODE:2>CW<EOR>\n";
  }
  return out;
}

// Steps frames, a few milliseconds apart, until the import is over (at most 20 s).
bool frames_until_imported(AppHarness& h) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (h.app.log_import.running() && std::chrono::steady_clock::now() < give_up) {
    h.driver.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return !h.app.log_import.running();
}

TEST(LogImportThread, TheFileReadOnItsOwnThreadReachesTheLog) {
  const testing::TempDir dir;
  AppHarness h;
  h.app.log_import = LogImporter();  // the real thread
  h.app.go_to_page(Page::LogPage);
  h.driver.step();
  h.dialogs.choose(dir.write("stazione.adi", adif_contacts(3000)));
  ASSERT_TRUE(h.driver.click("Importa file ADIF…"));
  h.driver.step();  // the dialog, and the thread starts
  ASSERT_TRUE(h.app.log_import.running());
  ASSERT_TRUE(frames_until_imported(h));
  h.driver.step();
  h.with_state([](Locked& state) {
    EXPECT_EQ(state->account_data->log.size(), 3000U);
    EXPECT_EQ(state->status_line->text, "Log importato: 3000 QSO letti, 3000 nuovi.");
    return 0;
  });
  EXPECT_TRUE(h.driver.widget("Importa file ADIF…").enabled);
}

TEST(LogImportThread, AnImportLeftAtExitEndsOnItsOwnAndChangesNothing) {
  const testing::TempDir dir;
  auto harness = std::make_unique<AppHarness>();
  std::shared_ptr<SharedState> core = harness->core;
  harness->app.log_import = LogImporter();
  harness->app.go_to_page(Page::LogPage);
  harness->driver.step();
  harness->dialogs.choose(dir.write("stazione.adi", adif_contacts(20000)));
  ASSERT_TRUE(harness->driver.click("Importa file ADIF…"));
  harness->driver.step();
  ASSERT_TRUE(harness->app.log_import.running());
  harness->app.on_exit();
  harness.reset();  // the App and its frames are gone; the thread may still be reading

  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (core.use_count() > 1 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(core.use_count(), 1);  // the thread let the state go
  Locked state = core->lock();
  EXPECT_EQ(state->account_data->log.size(), 0U);
  EXPECT_EQ(state->log_version, 1U);
}

}  // namespace
}  // namespace quiravel
