/*
 * Decides from the core state, `now` and the local hour what the pace display says, and paints it.
 * pace_status_text picks one state text, batch_usage the numbers of the batch bar, and
 * request_timeline_shapes a list of shapes that paint_timeline_shapes later draws in the same
 * order. The Locked overloads only add the local hour from the state's clocks. The status text and
 * the strip's ready dot both rely on usable_account, images_refused and pace_verdict, so a new
 * reason to hold requests back has to be added to both.
 */
#include "pages/downloads/pace_widgets.hpp"

#include <algorithm>
#include <cstdio>

#include "i18n/tr.hpp"
#include "jobs/chooser.hpp"
#include "pace/pace.hpp"
#include "widgets/format.hpp"
#include "widgets/palette.hpp"
#include "widgets/text.hpp"

namespace quiravel {
namespace {

// a - b in whole milliseconds, as seconds.
float seconds_from(Instant a, Instant b) noexcept {
  // Subtracts as integers before going to float, which has too few digits for large second counts.
  // The nanos are cast to signed because their difference may be negative: 10 s 200 ms less 8 s
  // 700 ms is 2000 - 500 = 1500 ms, or 1.5. The result is negative when `a` is the earlier one.
  const std::int64_t ms = (a.secs - b.secs) * 1000 +
                          (static_cast<std::int64_t>(a.nanos) - static_cast<std::int64_t>(b.nanos)) / 1'000'000;
  return static_cast<float>(ms) / 1000.0f;
}

// The measures of one form of the strip. `tick_height` is also the height of the wait bars and
// sets where the marker and its label stand.
struct TimelineLook {
  ImU32 base, tick, now_marker;
  float tick_width, tick_height, dot_radius;
  std::uint8_t limit_alpha;
};
constexpr TimelineLook compact_look{rgb(0x4B6888), palette::white, rgb(0x8FC1F5), 2.0f, 9.0f, 4.5f, 130};
constexpr TimelineLook large_look{rgb(0xA9B8C7), palette::text, palette::accent, 3.0f, 18.0f, 6.5f, 110};
constexpr ImU32 limit_colour = rgb(0xD65A3C);
constexpr ImU32 wait_colour = rgb(0xE5A83B, 140);
constexpr ImU32 ready_colour = rgb(0x3FB078);

}  // namespace

bool usable_account(const CoreState& core) noexcept {
  // The demo needs neither account nor password. An `active` index past the end of the list means
  // that there is no active account.
  return core.demo_mode || (core.settings.active < core.settings.accounts.size() && core.password.has_value());
}

std::uint32_t effective_gap(const Rules& rules, const Pacer& pacer, Instant now) noexcept {
  return static_cast<std::uint32_t>(effective_gap_secs(rules, pacer, now));
}

// The first test that holds decides, so their order is part of the result: account problems hide
// everything else, and the pacing is asked only when nothing else stands in the way.
PaceStatus pace_status_text(const CoreState& core, Instant now, unsigned local_hour) {
  const Settings& s = core.settings;
  if (!usable_account(core)) {
    if (s.active >= s.accounts.size()) return {std::string(tr("Collega il tuo account")), false};
    return {std::string(tr("Scrivi la password in Impostazioni")), false};
  }
  if (core.login_failed) return {std::string(tr("Accesso da controllare")), false};
  // Tested before the empty queue and the pause, because a fetch under way goes on through both.
  // Without a job label the text is empty but the status is still active.
  if (core.current_card_key) return {core.job_label.value_or(std::string()), true};
  if (core.account_data->queue.size() == 0) return {std::string(tr("Nessuna cartolina in coda")), false};
  // The worker asks for no image until the user asks again on the download page.
  if (images_refused(core)) return {std::string(tr("Immagini rifiutate da eQSL")), false};
  if (s.paused) return {std::string(tr("In pausa")), false};
  const PaceVerdict v = pace_verdict(s.rules, core.pacer, now, local_hour);
  const auto secs = static_cast<std::int64_t>(v.seconds);
  switch (v.kind) {
    case PaceVerdictKind::Go:
      // The pace would allow a request, but a job label without a current card means that some
      // other request is running.
      if (core.job_label) return {std::string(tr("Aspetto la fine dell'altra richiesta")), true};
      return {std::string(tr("Tocca alla prossima")), true};
    case PaceVerdictKind::WaitGap: return {trf("Prossima cartolina tra {} s", secs), true};
    case PaceVerdictKind::Hold: return {trf("Pausa, riprendo tra {}", format_duration(secs)), false};
    case PaceVerdictKind::BatchFull: return {trf("Blocco finito, riparte tra {}", format_duration(secs)), false};
    // Leaves the switch for the text below, which names the hour at which the window opens.
    case PaceVerdictKind::OutsideWindow: break;
  }
  char hour[16];
  // Pads to two digits, so a `from` of 7 reads "07:00".
  std::snprintf(hour, sizeof hour, "%02u", s.rules.from);
  return {trf("Riprende alle {}:00", std::string_view(hour)), false};
}

PaceStatus pace_status_text(Locked& core, Instant now) {
  return pace_status_text(*core, now, core.services().clocks->local_hour(now));
}

std::string batch_period_text(const Rules& rules) {
  if (rules.every_hours == 1) return std::string(tr("nell'ultima ora"));
  return trf("nelle ultime {} ore", rules.every_hours);
}

BatchUsage batch_usage(const CoreState& core, Instant now) {
  const Rules& rules = core.settings.rules;
  BatchUsage u;
  // Capped, so that 205 downloads against a batch of 200 read as 200, a full bar. pace_figures
  // shows the same count uncapped.
  u.used = std::min(downloads_in_window(core.pacer.log, rules, now), rules.batch);
  u.text = trf("{} di {} {}", u.used, rules.batch, batch_period_text(rules));
  // A batch of 0 would divide by zero; with 1 in its place the fraction is 0, while `full` below
  // still becomes true.
  u.fraction = static_cast<float>(u.used) / static_cast<float>(std::max(rules.batch, 1u));
  u.full = u.used >= rules.batch;
  return u;
}

void draw_batch_usage(const CoreState& core, Instant now, bool dark) {
  const BatchUsage u = batch_usage(core, now);
  label(u.text, {FontFamily::Proportional, 12.5f, dark ? palette::nav_secondary : palette::muted});
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ImGui::Dummy({width, 6.0f});
  ImDrawList& painter = *ImGui::GetWindowDrawList();
  painter.AddRectFilled(top, {top.x + width, top.y + 6.0f}, dark ? rgb(0x1D3756) : palette::widget_fill, 3.0f);
  if (u.fraction > 0.0f) {
    const ImU32 fill = u.full ? palette::orange : dark ? rgb(0x8FC1F5) : palette::accent;
    // At least 6 points wide, so the corners of radius 3 keep their shape: 1 of 200 on a 200-point
    // bar would be a single point.
    painter.AddRectFilled(top, {top.x + std::max(u.fraction * width, 6.0f), top.y + 6.0f}, fill, 3.0f);
  }
}

TimelineShapes request_timeline_shapes(ImVec2 min, ImVec2 max, const CoreState& core, Instant now,
                                       unsigned local_hour, bool large) {
  const TimelineLook& look = large ? large_look : compact_look;
  TimelineShapes out;
  // The margin leaves room for line widths at the ends and for the marker reaching below the line,
  // while older ticks are cut off.
  out.clip_min = {min.x - 1.0f, min.y - 4.0f};
  out.clip_max = {max.x + 1.0f, max.y + 4.0f};
  auto& shapes = out.shapes;
  const auto line = [&](ImVec2 a, ImVec2 b, float width, ImU32 colour) {
    shapes.push_back({ShapeKind::Line, a, b, width, colour, {}, {}, 0.0f, {}});
  };
  const auto text = [&](ImVec2 at, std::string_view italian, FontFamily family, ImU32 colour, TextAnchor anchor) {
    shapes.push_back({ShapeKind::Text, at, at, 0.0f, colour, std::string(tr(italian)), family, 12.0f, anchor});
  };

  const Pacer& pacer = core.pacer;
  const float w = static_cast<float>(effective_gap(core.settings.rules, pacer, now));
  const float x0 = min.x;
  const float x1 = max.x;
  const float y = large ? (min.y + max.y) * 0.5f : max.y - 8.0f;
  const float h = look.tick_height;
  // Points per second. The strip spans 60 s of past, the gap (at least 15 s) and 5 s to spare, so
  // a gap of 15 on 400 points gives 400 / 80 = 5 and puts now 300 points from the left. A longer
  // gap squeezes the scale instead of running off the right edge.
  const float k = (x1 - x0) / (std::max(w, 15.0f) + 5.0f + 60.0f);
  const float xn = x0 + 60.0f * k;

  float xe = 0.0f;
  if (pacer.last) {
    // The offset is negative for a past request. At 5 points a second, a request 5 s ago lies 25
    // points left of now, and a gap of 15 s ends 50 points right of it.
    const float xl = xn + seconds_from(*pacer.last, now) * k;
    xe = xl + w * k;
    // The bars stay until 40 s after the gap has ended, drifting left with the request they belong
    // to.
    if (xe > xn - 40.0f * k) {
      // The first 10 s are the eQSL limit and the rest up to `xe` is the app's own wait. The
      // effective gap is at least 11 s, so the second bar keeps a positive width.
      const float limit_end = xl + 10.0f * k;
      shapes.push_back({ShapeKind::Rect, {xl, y - h}, {limit_end, y}, 0.0f, with_alpha(limit_colour, look.limit_alpha),
                        {}, {}, 0.0f, {}});
      shapes.push_back({ShapeKind::Rect, {limit_end, y - h}, {xe, y}, 0.0f, wait_colour, {}, {}, 0.0f, {}});
      // The caption shows only while the gap still runs.
      if (large && xe > xn) {
        text({(xl + limit_end) * 0.5f, y + 8.0f}, "limite eQSL 10 s", FontFamily::Proportional, palette::muted,
             TextAnchor::TopCentre);
      }
    }
  }
  // Added after the bars, so the line and the ticks are painted over them.
  line({x0, y}, {x1, y}, 1.5f, look.base);
  for (const Instant& stamp : pacer.log) {
    if (stamp > now) continue;
    const float ago = seconds_from(now, stamp);
    // A tick reaches the left end at 60 s; those from there to 90 s are still listed, and the clip
    // rectangle hides what lies outside.
    if (ago >= 90.0f) continue;
    const float x = xn - ago * k;
    line({x, y - h}, {x, y}, look.tick_width, look.tick);
  }
  // The same obstacles that pace_status_text reports before it asks for the verdict; with one of
  // them present no ready dot appears.
  const bool may_fetch = core.account_data->queue.size() != 0 && !core.settings.paused && usable_account(core) &&
                         !core.login_failed && !images_refused(core);
  if (may_fetch) {
    const PaceVerdict v = pace_verdict(core.settings.rules, pacer, now, local_hour);
    std::optional<float> dot;
    // The dot marks when the next request may go: now, or the end of the gap. Other verdicts get
    // none. `xe` is set only when there is a last request, hence the second test.
    if (v.kind == PaceVerdictKind::Go) dot = xn;
    if (v.kind == PaceVerdictKind::WaitGap && pacer.last) dot = xe;
    if (dot) shapes.push_back({ShapeKind::Circle, {*dot, y}, {*dot, y}, look.dot_radius, ready_colour, {}, {}, 0.0f, {}});
  }
  line({xn, y - h - 5.0f}, {xn, y + 4.0f}, 2.0f, look.now_marker);
  if (large) {
    text({xn, y - h - 8.0f}, "adesso", FontFamily::Semi, palette::accent, TextAnchor::BottomCentre);
    text({x0, y + 8.0f}, "un minuto fa", FontFamily::Proportional, palette::muted, TextAnchor::TopLeft);
  }
  return out;
}

void paint_timeline_shapes(ImDrawList& painter, const TimelineShapes& shapes) {
  // The last argument intersects with the clip already in force, so the strip cannot paint outside
  // its window.
  painter.PushClipRect(shapes.clip_min, shapes.clip_max, true);
  for (const TimelineShape& s : shapes.shapes) {
    switch (s.kind) {
      case ShapeKind::Line: painter.AddLine(s.a, s.b, s.colour, s.width); break;
      case ShapeKind::Rect: painter.AddRectFilled(s.a, s.b, s.colour); break;
      case ShapeKind::Circle: painter.AddCircleFilled(s.a, s.width, s.colour, 24); break;
      case ShapeKind::Text: {
        const TextLook look{s.family, s.size, s.colour};
        const ImVec2 size = text_size(s.text, look);
        ImVec2 at = s.a;
        // Both centred anchors shift left by half the width: a 40-point text at 100 starts at 80.
        // BottomCentre also moves up by its height, so the text ends at the given point.
        if (s.anchor != TextAnchor::TopLeft) at.x -= size.x * 0.5f;
        if (s.anchor == TextAnchor::BottomCentre) at.y -= size.y;
        paint_text(painter, at, s.text, look);
        break;
      }
    }
  }
  painter.PopClipRect();
}

void draw_request_timeline(ImDrawList& painter, ImVec2 min, ImVec2 max, Locked& core, Instant now, bool large) {
  paint_timeline_shapes(painter,
                        request_timeline_shapes(min, max, *core, now, core.services().clocks->local_hour(now), large));
}

}  // namespace quiravel
