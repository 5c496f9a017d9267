// The frame's small decisions: start page words, repaint interval, notice time, screenshot run.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/frame_rules.hpp"
#include "app/page.hpp"

namespace quiravel {
namespace {

using namespace std::chrono_literals;

// The first flag is set by "invio" alone and the second by "presentazione" alone. Words are
// compared exactly, so a capital, a trailing space or an empty word gives the same start as no
// option.
TEST(StartPage, WordsOfThePageOption) {
  const struct {
    std::optional<std::string> word;
    StartPage start;
  } rows[] = {
      {std::nullopt, {Page::ToConfirm, false, false}},
      {"swl", {Page::SwlReports, false, false}},
      {"log", {Page::LogPage, false, false}},
      {"coda", {Page::Downloads, false, false}},
      {"inbox", {Page::Inbox, false, false}},
      {"invio", {Page::ToConfirm, true, false}},
      {"galleria", {Page::Gallery, false, false}},
      {"impostazioni", {Page::SettingsPage, false, false}},
      {"presentazione", {Page::Gallery, false, true}},
      {"Log", {Page::ToConfirm, false, false}},
      {"log ", {Page::ToConfirm, false, false}},
      {"", {Page::ToConfirm, false, false}},
  };
  for (const auto& r : rows) EXPECT_EQ(start_page(r.word), r.start) << r.word.value_or("(none)");
}

// The steps build on one state, so each undoes the previous obstacle before adding its own.
// Otherwise a slow interval could come from the wrong cause.
TEST(RepaintInterval, FastOnlyWhileAnImageIsDue) {
  const Instant now = make_instant(2025, 3, 1, 12, 0, 0);
  CoreState st;
  EXPECT_EQ(repaint_interval(st, now, 12), 0.5);  // empty queue
  st.account_data.edit().queue.push_back("K|202501011200|20m|SSB");
  EXPECT_EQ(repaint_interval(st, now, 12), 0.1);  // go
  // Three seconds after the last image the next one is still held back, but it is due soon, so the
  // fast interval stays.
  st.pacer.last = add_seconds(now, -3);
  EXPECT_EQ(repaint_interval(st, now, 12), 0.1);  // waiting for the gap
  st.settings.paused = true;
  EXPECT_EQ(repaint_interval(st, now, 12), 0.5);
  st.settings.paused = false;
  st.settings.accounts.push_back(Account{"IK2ABC", ""});
  st.images_refused_for = "IK2ABC";  // eQSL gives this account no images: nothing is due
  EXPECT_EQ(repaint_interval(st, now, 12), 0.5);
  st.images_refused_for.reset();
  st.pacer.hold_until = add_seconds(now, 600);
  EXPECT_EQ(repaint_interval(st, now, 12), 0.5);  // hold
  st.pacer.hold_until.reset();
  // Without a last time and a hold, the full batch is the one thing left that can slow the
  // interval.
  st.pacer.last.reset();
  st.settings.rules.batch = 20;
  // Twenty entries, from 1 to 20 minutes old, fill the batch of 20 exactly.
  for (int i = 0; i < 20; ++i) st.pacer.log.push_back(add_seconds(now, -60 * (i + 1)));
  EXPECT_EQ(repaint_interval(st, now, 12), 0.5);  // batch full
}

// The limits belong to the far side: a success is shown at 4900 ms and cleared at 5000, an error
// is shown at 13999 and cleared at 14000. A line dated later than the current time is shown as
// well.
TEST(StatusNotice, ShownForFiveSecondsOrFourteenForAnError) {
  const MonoTime t0{std::chrono::hours(5)};
  const auto step = [&](LogKind kind, std::chrono::milliseconds age) {
    return status_notice_step(StatusLine{"x", {}, kind, t0}, t0 + age);
  };
  const struct {
    LogKind kind;
    std::chrono::milliseconds age;
    NoticeStep step;
  } rows[] = {
      {LogKind::Info, 0ms, NoticeStep::Show},         {LogKind::Success, 4900ms, NoticeStep::Show},
      {LogKind::Success, 5000ms, NoticeStep::Clear},  {LogKind::Error, 13999ms, NoticeStep::Show},
      {LogKind::Error, 14000ms, NoticeStep::Clear},   {LogKind::Info, -3000ms, NoticeStep::Show},
  };
  for (const auto& r : rows) EXPECT_EQ(step(r.kind, r.age), r.step) << r.age.count();
  // With no line there is nothing to clear, and the result says so instead of asking for a clear.
  EXPECT_EQ(status_notice_step(std::nullopt, t0), NoticeStep::Nothing);
  EXPECT_EQ(status_notice_fill(LogKind::Error), 0xB02A2Au);
  EXPECT_EQ(status_notice_fill(LogKind::Success), 0x16273Cu);
}

TEST(ScreenshotRun, AsksAtFrame120AndEvery60UntilItGivesUpAfter1200) {
  std::string asked;
  std::uint32_t gave_up_at = 0;
  // The loop runs past 1200 so that the end is seen, and stops at the first frame that gives up.
  // Frame 1200 still asks for a picture, frame 1201 gives up.
  for (std::uint32_t f = 1; f <= 1300 && gave_up_at == 0; ++f) {
    const ScreenshotTick t = screenshot_tick(f);
    if (t.request_picture) asked += std::to_string(f) + " ";
    if (t.give_up) gave_up_at = f;
  }
  EXPECT_EQ(asked, "120 180 240 300 360 420 480 540 600 660 720 780 840 900 960 1020 1080 1140 1200 ");
  EXPECT_EQ(gave_up_at, 1201u);
}

}  // namespace
}  // namespace quiravel
