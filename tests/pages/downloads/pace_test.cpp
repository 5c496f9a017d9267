// The pace texts, figures and the request strip as pure values, and the pause button and the
// navigation panel's indicator in headless frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "imgui_driver.hpp"
#include "pages/downloads/pace_panel.hpp"
#include "pages/downloads/pace_widgets.hpp"
#include "platform/memory_password_store.hpp"
#include "widgets/palette.hpp"

namespace quiravel {
namespace {

// A fixed moment handed to the functions under test, so waits and coordinates come out as exact
// values.
const Instant now = make_instant(2026, 5, 10, 12, 0, 0);

// Gives the moment this many seconds before now, to the millisecond; a negative value lies in the
// future. The nanos are overwritten, not added to, which works because now falls on a whole
// second.
Instant ago(double seconds) {
  const std::int64_t ms = std::llround(seconds * 1000.0);
  Instant t = add_seconds(now, -(ms / 1000));
  const std::int64_t rest = ms % 1000;
  // The nanos count forward from the second, so a fraction back in time needs one more second
  // taken off. For 89.9: 89 seconds back with 900 ms left over, then 90 seconds back plus 100 ms
  // forward.
  if (rest > 0) {
    t = add_seconds(t, -1);
    t.nanos = static_cast<std::uint32_t>((1000 - rest) * 1'000'000);
  } else if (rest < 0) {
    // For a future moment the fraction already points forward: -2.5 gives 2 seconds ahead plus 500
    // ms.
    t.nanos = static_cast<std::uint32_t>(-rest * 1'000'000);
  }
  return t;
}

// An account with its password and one card queued: images may be fetched.
CoreState ready_state() {
  CoreState s;
  s.settings.accounts.push_back(Account{"IK2ABC", ""});
  s.settings.active = 0;
  s.password = "segreta";
  // The queue holds keys, so a key alone is enough for the pace functions; no card is added for
  // it.
  s.account_data.edit().queue.push_back("IK1AA|202405010000|20m|SSB");
  return s;
}

// One state and the status expected for it. The setup is a plain function pointer, so its lambdas
// cannot capture anything and must work on the state they are given.
struct StatusCase {
  const char* what;
  void (*setup)(CoreState&);
  unsigned local_hour;
  const char* text;
  bool active;
};

TEST(PaceStatusText, FirstMatchingStateWins) {
  const StatusCase cases[] = {
      {"no account", [](CoreState& s) { s.settings.accounts.clear(); }, 12, "Collega il tuo account", false},
      {"no password", [](CoreState& s) { s.password.reset(); }, 12, "Scrivi la password in Impostazioni", false},
      {"login failed", [](CoreState& s) { s.login_failed = true; }, 12, "Accesso da controllare", false},
      {"fetching",
       [](CoreState& s) {
         // The card key is what marks the running job as an image request. With a job label alone,
         // as in the inbox case below, the text says that the next card is waiting for another
         // request.
         s.current_card_key = "k";
         s.job_label = "Scarico IK1AA";
         s.settings.paused = true;  // a request under way is still shown while paused
       },
       12, "Scarico IK1AA", true},
      {"empty queue", [](CoreState& s) { s.account_data.edit().queue.clear(); }, 12, "Nessuna cartolina in coda",
       false},
      {"images refused to this account", [](CoreState& s) { s.images_refused_for = "IK2ABC"; }, 12,
       "Immagini rifiutate da eQSL", false},
      {"images refused to another account", [](CoreState& s) { s.images_refused_for = "IK2XYZ"; }, 12,
       "Tocca alla prossima", true},
      {"paused whatever the pace", [](CoreState& s) { s.settings.paused = true; }, 12, "In pausa", false},
      {"go", [](CoreState&) {}, 12, "Tocca alla prossima", true},
      {"go in the demo without accounts",
       [](CoreState& s) {
         // With both the account and the password gone, either of the first two states would apply
         // outside the demo.
         s.settings.accounts.clear();
         s.password.reset();
         s.demo_mode = true;
       },
       12, "Tocca alla prossima", true},
      {"go while another job runs", [](CoreState& s) { s.job_label = "Leggo la inbox"; }, 12,
       "Aspetto la fine dell'altra richiesta", true},
      {"gap",
       [](CoreState& s) {
         // The default gap is 12 seconds and 5 have passed, which leaves the 7 in the text.
         s.pacer.last = ago(5);
         s.pacer.log = {ago(5)};
       },
       12, "Prossima cartolina tra 7 s", true},
      {"hold", [](CoreState& s) { s.pacer.hold_until = add_seconds(now, 600); }, 12, "Pausa, riprendo tra 10 min",
       false},
      {"outside the hours",
       [](CoreState& s) {
         // Hour 3 lies before the window opens, so the text names the opening hour. Nothing else
         // in the state holds the download back.
         s.settings.rules.use_window = true;
         s.settings.rules.from = 7;
         s.settings.rules.to = 9;
       },
       3, "Riprende alle 07:00", false},
  };
  for (const StatusCase& c : cases) {
    // A fresh state for each case, so one case's changes cannot reach the next.
    CoreState s = ready_state();
    c.setup(s);
    const PaceStatus got = pace_status_text(s, now, c.local_hour);
    EXPECT_EQ(got.text, c.text) << c.what;
    EXPECT_EQ(got.active, c.active) << c.what;
  }
}

TEST(PaceStatusText, FullBatchSaysWhenItRestarts) {
  CoreState s = ready_state();
  // 200 requests fill the default batch. They leave the 3-hour window 10800 - 1000 = 9800 seconds
  // from now, about 2 h 43 min.
  for (int i = 0; i < 200; ++i) s.pacer.log.push_back(ago(1000));
  // Puts the last request far beyond the gap, so the full batch is the only thing left to wait
  // for.
  s.pacer.last = ago(1000);
  const PaceStatus got = pace_status_text(s, now, 12);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix. The
  // exact minutes are left open.
  EXPECT_EQ(got.text.rfind("Blocco finito, riparte tra ", 0), 0u) << got.text;
  EXPECT_NE(got.text.find(" h "), std::string::npos) << got.text;  // the 3-hour window, hours away
  EXPECT_FALSE(got.active);
}

TEST(BatchUsage, CountsTheWindowAndFillsUpToTheBatch) {
  CoreState s = ready_state();
  BatchUsage u = batch_usage(s, now);
  EXPECT_EQ(u.text, "0 di 200 nelle ultime 3 ore");
  EXPECT_EQ(u.fraction, 0.0f);
  EXPECT_FALSE(u.full);

  for (int i = 0; i < 250; ++i) s.pacer.log.push_back(ago(100));
  s.pacer.log.push_back(ago(4 * 3600));  // outside the window
  u = batch_usage(s, now);
  EXPECT_EQ(u.text, "200 di 200 nelle ultime 3 ore");  // capped at the batch
  EXPECT_EQ(u.fraction, 1.0f);
  EXPECT_TRUE(u.full);

  // The log is the same, but 250 requests now fit a batch of 300. This shows that the 200 above
  // came from the cap in the text and not from dropped entries.
  s.settings.rules.every_hours = 1;
  s.settings.rules.batch = 300;
  u = batch_usage(s, now);
  EXPECT_EQ(u.text, "250 di 300 nell'ultima ora");
  EXPECT_FALSE(u.full);
}

TEST(PaceFigures, QueueTimeAndGap) {
  Rules rules;  // 12 s, 200 every 3 hours
  // The second argument is the room left in the current batch. An empty queue gives a dash, not
  // zero minutes.
  EXPECT_EQ(queue_time_text(0, 50, rules, 12), "-");
  // 140 seconds are 2 min 20 s, rounded up to whole minutes.
  EXPECT_EQ(queue_time_text(10, 50, rules, 12), "3 min");  // 10 x 14 s
  // 50 go into the room left now; the other 400 need two batches of 200.
  EXPECT_EQ(queue_time_text(450, 50, rules, 12), "circa 6 h 00 min");  // two more windows of 3 hours
  // A batch of zero must not lead to a division by zero. One card is left after the room of 50,
  // and it costs one window.
  rules.batch = 0;
  EXPECT_EQ(queue_time_text(51, 50, rules, 12), "circa 3 h 00 min");

  // The figure shows the gap in force, not the setting as typed: at least 30 seconds at the slow
  // pace and at least 11 otherwise. Longer settings pass through unchanged.
  struct GapCase {
    std::uint32_t gap_secs;
    bool slow;
    const char* shown;
  } gaps[] = {{12, true, "30 s"}, {45, true, "45 s"}, {5, false, "11 s"}, {12, false, "12 s"}};
  for (const GapCase& g : gaps) {
    Rules r;
    r.gap_secs = g.gap_secs;
    Pacer p;
    if (g.slow) p.slow_until = add_seconds(now, 60);
    EXPECT_EQ(pace_figures(p, r, now, 0, 0).gap.value, g.shown) << g.gap_secs;
  }

  Pacer many;
  // The same overfull log that batch_usage caps at 200 is shown here as it is.
  for (int i = 0; i < 250; ++i) many.log.push_back(ago(60));
  const PaceFigures f = pace_figures(many, Rules{}, now, 3, 0);
  EXPECT_EQ(f.batch, (PaceFigure{"250 di 200", "nelle ultime 3 ore"}));  // not capped
  EXPECT_EQ(f.queued, (PaceFigure{"3", "in coda"}));
  EXPECT_EQ(f.queue_time.label, "per la coda");
  EXPECT_EQ(f.gap.label, "tra una e l'altra");
}

// The shapes as short texts, coordinates to a tenth of a point.
std::vector<std::string> describe(const TimelineShapes& t) {
  // Keeps the shapes in drawing order, so comparing the lists also checks what is painted over
  // what. Colours are left out and need checks of their own.
  std::vector<std::string> out;
  char buf[160];
  for (const TimelineShape& s : t.shapes) {
    switch (s.kind) {
      case ShapeKind::Line:
        std::snprintf(buf, sizeof buf, "line %.1f,%.1f %.1f,%.1f", double(s.a.x), double(s.a.y), double(s.b.x),
                      double(s.b.y));
        break;
      case ShapeKind::Rect:
        std::snprintf(buf, sizeof buf, "rect %.1f,%.1f %.1f,%.1f", double(s.a.x), double(s.a.y), double(s.b.x),
                      double(s.b.y));
        break;
      case ShapeKind::Circle:
        // For a circle the width field is printed as the radius.
        std::snprintf(buf, sizeof buf, "dot %.1f,%.1f r%.1f", double(s.a.x), double(s.a.y), double(s.width));
        break;
      case ShapeKind::Text:
        std::snprintf(buf, sizeof buf, "text %s at %.1f,%.1f", s.text.c_str(), double(s.a.x), double(s.a.y));
        break;
    }
    out.emplace_back(buf);
  }
  return out;
}

using Shapes = std::vector<std::string>;

TEST(RequestTimeline, LargeStripWithARequestFiveSecondsAgo) {
  CoreState s = ready_state();
  s.pacer.last = ago(5);
  // The entries try the limits of the ticks: 100 and exactly 90 seconds old are left out, 89.9 is
  // still drawn, and a request 3 seconds in the future is not. The one 5 seconds old lands at 300
  // - 5 x 5 = 275.
  s.pacer.log = {ago(100), ago(90), ago(89.9), ago(5), add_seconds(now, 3)};
  // 400 wide: 5 points a second; "now" at 300; base line at 42, ticks 18 high.
  const TimelineShapes t = request_timeline_shapes({0, 0}, {400, 84}, s, now, 12, true);
  // The zones start at the last request, 275: 10 seconds reach 325 and the full 12 reach 335,
  // where the dot sits. The axis spans 80 seconds, 60 before now and 20 after.
  EXPECT_EQ(describe(t), (Shapes{
                             "rect 275.0,24.0 325.0,42.0",              // eQSL's 10 s
                             "rect 325.0,24.0 335.0,42.0",              // the rest of the 12 s gap
                             "text limite eQSL 10 s at 300.0,50.0",
                             "line 0.0,42.0 400.0,42.0",
                             "line -149.5,24.0 -149.5,42.0",            // 89.9 s old: drawn, clipped away
                             "line 275.0,24.0 275.0,42.0",
                             "dot 335.0,42.0 r6.5",                      // ready when the gap ends
                             "line 300.0,19.0 300.0,46.0",
                             "text adesso at 300.0,16.0",
                             "text un minuto fa at 0.0,50.0",
                         }));
  // The clip starts just left of the strip, which is what hides the tick at -149.5.
  EXPECT_EQ(t.clip_min.x, -1.0f);
  EXPECT_EQ(t.clip_max.y, 88.0f);
  // The first two shapes are the zones; their colours do not appear in the described texts.
  EXPECT_EQ(t.shapes[0].colour, rgb(0xD65A3C, 110));
  EXPECT_EQ(t.shapes[1].colour, rgb(0xE5A83B, 140));
}

TEST(RequestTimeline, CompactStripCases) {
  // The setups here touch pacer.last but not the log, so zones and dot can appear while no ticks
  // are expected.
  struct Case {
    const char* what;
    void (*setup)(CoreState&);
    Shapes shapes;
  };
  // 200 wide: 2.5 points a second with a 12 s gap; "now" at 150; base line at 18, ticks 9 high.
  const Case cases[] = {
      {"no request yet: ready at now", [](CoreState&) {},
       {"line 0.0,18.0 200.0,18.0", "dot 150.0,18.0 r4.5", "line 150.0,4.0 150.0,22.0"}},
      {"paused: no dot", [](CoreState& s) { s.settings.paused = true; },
       {"line 0.0,18.0 200.0,18.0", "line 150.0,4.0 150.0,22.0"}},
      {"images refused by eQSL: no dot", [](CoreState& s) { s.images_refused_for = "IK2ABC"; },
       {"line 0.0,18.0 200.0,18.0", "line 150.0,4.0 150.0,22.0"}},
      {"gap long over: no zones",
       [](CoreState& s) { s.pacer.last = ago(60); },
       {"line 0.0,18.0 200.0,18.0", "dot 150.0,18.0 r4.5", "line 150.0,4.0 150.0,22.0"}},
      {"gap over less than 40 s ago: zones stay, no label in the small form",
       [](CoreState& s) { s.pacer.last = ago(50); },
       {"rect 25.0,9.0 50.0,18.0", "rect 50.0,9.0 55.0,18.0", "line 0.0,18.0 200.0,18.0", "dot 150.0,18.0 r4.5",
        "line 150.0,4.0 150.0,22.0"}},
      {"slow pace: a 30 s gap and a longer axis (200 / 95 a second)",
       [](CoreState& s) {
         // The longer gap stretches the time after now to 35 seconds, so the axis covers 95 and
         // now moves from 150 to 126.3. The request is at 126.3 - 5 x 2.105 = 115.8, and the dot
         // 30 seconds later at 178.9.
         s.pacer.last = ago(5);
         s.pacer.slow_until = add_seconds(now, 600);
       },
       {"rect 115.8,9.0 136.8,18.0", "rect 136.8,9.0 178.9,18.0", "line 0.0,18.0 200.0,18.0",
        "dot 178.9,18.0 r4.5", "line 126.3,4.0 126.3,22.0"}},
  };
  for (const Case& c : cases) {
    CoreState s = ready_state();
    c.setup(s);
    EXPECT_EQ(describe(request_timeline_shapes({0, 0}, {200, 26}, s, now, 12, false)), c.shapes) << c.what;
  }
}

// Draws the pace panel and the navigation indicator in the same frame over one shared state. The
// drawing locks that state, so a test must release its own lock before it runs another frame.
class PaceFrames : public ::testing::Test {
 protected:
  void draw(bool& clicked) {
    Locked state = core->lock();
    draw_pace_panel(state, now, 1, 200, state->settings.rules);
    ImGui::BeginChild("##nav", {226.0f, 400.0f});
    // A click is reported in a single frame, so the flag is kept once set. The call stands first
    // in the expression because otherwise a flag already true would skip drawing the strip.
    clicked = draw_download_indicator(state, now) || clicked;
    ImGui::EndChild();
  }
  std::shared_ptr<SharedState> core = std::make_shared<SharedState>(
      ready_state(), Services{std::make_shared<FakeClocks>(), std::make_shared<MemoryPasswordStore>(), {}});
  testing::ImguiDriver driver;
};

TEST_F(PaceFrames, PauseButtonFlipsPausedAndMarksTheSettings) {
  bool clicked = false;
  driver.ui([&] { draw(clicked); });
  driver.step();
  ASSERT_TRUE(driver.click("Metti in pausa"));
  {
    Locked state = core->lock();
    EXPECT_TRUE(state->settings.paused);
    EXPECT_TRUE(state->settings_dirty);
    EXPECT_EQ(state->account_data->queue.size(), 1u);  // the queue stays
    // Cleared by hand so that the last check can show that resuming marks the settings again.
    state->settings_dirty = false;
  }
  driver.step();
  EXPECT_EQ(driver.widget("Riprendi").kind, WidgetKind::PrimaryButton);
  ASSERT_TRUE(driver.click("Riprendi"));
  Locked state = core->lock();
  EXPECT_FALSE(state->settings.paused);
  EXPECT_TRUE(state->settings_dirty);
}

TEST_F(PaceFrames, StatusRowTakesItsHeightSoTheTimelineStartsBelowTheButton) {
  float below_row = 0.0f;
  driver.ui([&] {
    Locked state = core->lock();
    draw_pace_status_row(state, "Prossima cartolina tra 2 s");
    // The cursor's place straight after the row is where the next item would start. If the row
    // reserved too little height, this would lie above the button's lower edge.
    below_row = ImGui::GetCursorScreenPos().y;
  });
  driver.step();
  EXPECT_GE(below_row, driver.widget("Metti in pausa").max.y);
}

TEST_F(PaceFrames, IndicatorStripReportsItsClickAndSitsAtTheBottom) {
  bool clicked = false;
  driver.ui([&] { draw(clicked); });
  driver.step();
  // The strip has no caption, so the driver finds it by its hover text.
  const WidgetRecord& strip = driver.widget("Ogni tacca è una cartolina chiesta a eQSL. Clic per i dettagli");
  EXPECT_NEAR(strip.max.y - strip.min.y, 26.0f, 0.01f);
  EXPECT_GT(strip.min.y, 300.0f);  // laid out upwards from the bottom of the 400-high region
  EXPECT_FALSE(clicked);
  ASSERT_TRUE(driver.click("Ogni tacca è una cartolina chiesta a eQSL. Clic per i dettagli"));
  // No further step is needed, as the driver runs the frames of a click itself.
  EXPECT_TRUE(clicked);
}

}  // namespace
}  // namespace quiravel
