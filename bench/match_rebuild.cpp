// The rebuild that follows every change of the account's data (each image download too): the
// comparison of every card with the log, the air-time check of the listeners' reports, the
// answers of the log entries and the group counts of the three card pages, for the largest
// accounts we plan for. The peer is the plain way: every card against every log entry, timed
// on a 1/100 sample of the cards and scaled up.

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "model/groups.hpp"
#include "model/keys.hpp"
#include "model/match.hpp"
#include "model/parallel.hpp"

namespace {

using namespace quiravel;

constexpr std::size_t log_size = 200'000;
constexpr std::size_t card_count = 50'000;
constexpr std::size_t sample_every = 100;

struct Generator {
  std::mt19937_64 rng{1963};
  std::vector<std::string> calls;

  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

  std::string random_call() {
    static const char* const prefixes[] = {"I", "IK", "IZ", "DL", "DJ", "F", "G", "M0", "EA", "K", "W", "N", "JA", "VK", "PY", "OH", "SP", "OK", "HA", "LZ"};
    std::string c = prefixes[below(std::size(prefixes))];
    c.push_back(static_cast<char>('0' + below(10)));
    const std::size_t letters = 1 + below(3);
    for (std::size_t i = 0; i < letters; ++i) c.push_back(static_cast<char>('A' + below(26)));
    if (chance(0.03)) c += "/P";
    if (chance(0.02)) c = "EA8/" + c;
    return c;
  }

  // A few calls are worked again and again, most only once or twice.
  const std::string& worked_call() {
    const double u = std::uniform_real_distribution<double>(0, 1)(rng);
    return calls[static_cast<std::size_t>(u * u * u * static_cast<double>(calls.size()))];
  }

  void set_band_and_mode(Qso& q) {
    static const char* const bands[] = {"160m", "80m", "40m", "40m", "30m", "20m", "20m", "20m", "17m", "15m", "12m", "10m", "6m", "2m", "70cm"};
    static const std::pair<const char*, const char*> modes[] = {
        {"SSB", "USB"}, {"SSB", "LSB"}, {"SSB", ""}, {"CW", ""}, {"CW", ""}, {"FT8", ""}, {"FT8", ""}, {"MFSK", "FT4"}, {"RTTY", ""}, {"PSK", "PSK31"}, {"FM", ""}};
    q.band = bands[below(std::size(bands))];
    const auto& m = modes[below(std::size(modes))];
    q.mode = m.first;
    q.submode = m.second;
  }

  AccountData make_account() {
    for (std::size_t i = 0; i < 90'000; ++i) calls.push_back(random_call());
    AccountData d;
    d.log.reserve(log_size);
    // Six years of operating sessions in time order (a contact every few minutes, sessions
    // hours or days apart), then an older log imported later (a tenth of the entries), so
    // the log is not in time order as a whole.
    const DateTime start = make_date_time(2019, 1, 1);
    const std::int64_t span = 6LL * 365 * 86400;
    const std::size_t main_part = log_size - log_size / 10;
    std::exponential_distribution<double> session_gap(1.0 / (450.0 * 60));
    DateTime t = start;
    for (std::size_t i = 0; i < log_size; ++i) {
      if (i == main_part) t = add_seconds(start, -400LL * 86400);
      const bool new_session = chance(1.0 / 30);
      t = add_seconds(t, new_session ? static_cast<std::int64_t>(session_gap(rng)) / 60 * 60
                                     : 60 * static_cast<std::int64_t>(1 + below(4)));
      LogEntry e;
      e.qso.call = worked_call();
      e.qso.when = t;
      set_band_and_mode(e.qso);
      e.qso.rst_sent = "59";
      e.in_outbox = chance(0.8);
      d.log.push_back(std::move(e));
    }
    d.cards.reserve(card_count);
    for (std::size_t i = 0; i < card_count; ++i) {
      Card c;
      const double kind = std::uniform_real_distribution<double>(0, 1)(rng);
      if (kind < 0.72) {  // a contact of the log, sometimes logged differently by the other side
        c.qso = d.log[below(log_size)].qso;
        const double twist = std::uniform_real_distribution<double>(0, 1)(rng);
        if (twist < 0.08) c.qso.when = add_seconds(c.qso.when, 60 * static_cast<std::int64_t>(below(30)) - 900);
        else if (twist < 0.12) c.qso.when = add_seconds(c.qso.when, 3600 * static_cast<std::int64_t>(1 + below(30)));
        else if (twist < 0.15) set_band_and_mode(c.qso);
      } else if (kind < 0.92) {  // a station the log does not know, or not at that time
        c.qso.call = chance(0.5) ? random_call() : worked_call();
        c.qso.when = add_seconds(start, static_cast<std::int64_t>(below(static_cast<std::size_t>(span))) / 60 * 60);
        set_band_and_mode(c.qso);
      } else {  // a listener's report, mostly near some contact of the log
        static const char* const listeners[] = {"SWL", "I1-", "ONL", "DE"};
        c.qso = d.log[below(log_size)].qso;
        c.qso.call = std::string(listeners[below(std::size(listeners))]) + std::to_string(1000 + below(9000));
        c.qso.when = chance(0.8) ? add_seconds(c.qso.when, 60 * static_cast<std::int64_t>(below(180)) - 5400)
                                 : add_seconds(start, static_cast<std::int64_t>(below(static_cast<std::size_t>(span))) / 60 * 60);
      }
      c.qso.rst_sent = "57";
      const double s = std::uniform_real_distribution<double>(0, 1)(rng);
      c.confirm = s < 0.6 ? Status::Confirmed : s < 0.9 ? Status::Unconfirmed : s < 0.95 ? Status::Unknown : Status::Gone;
      c.ignored = chance(0.03);
      if (chance(0.05)) c.sent_at = make_instant(2025, 1, 1);
      if (chance(0.7)) c.image = "/home/u/Cartoline eQSL/x.jpg";
      d.cards.push_back(std::move(c));
    }
    return d;
  }
};

// The plain way: each card against every entry of the log.
LogMatch plain_log_match(const Card& c, const LogList& log) {
  std::vector<std::size_t> same_call;
  for (std::size_t p = 0; p < log.size(); ++p) {
    if (log[p].qso.call == c.qso.call) same_call.push_back(p);
  }
  return match_card_to_log(c, log, same_call);
}

SwlMatch plain_swl_match(const Card& c, const LogList& log) {
  if (!is_swl_report(c)) return {};
  SwlMatch best{SwlMatchKind::NotOnAir, 0, 0};
  for (std::size_t p = 0; p < log.size(); ++p) {
    const std::int64_t s = seconds_between(log[p].qso.when, c.qso.when);
    if (s < -swl_window_secs || s > swl_window_secs) continue;
    const SwlMatchKind k =
        log[p].qso.band == c.qso.band && modes_match(log[p].qso, c.qso) ? SwlMatchKind::OnAir : SwlMatchKind::OtherBandMode;
    const std::int64_t m = s / 60;
    if (best.kind == SwlMatchKind::NotOnAir || k < best.kind || (k == best.kind && std::abs(m) < std::abs(best.minutes))) {
      best = SwlMatch{k, p, m};
    }
  }
  return best;
}

}  // namespace

int main() {
  using namespace quiravel::bench;
  Generator gen;
  const AccountData data = gen.make_account();

  std::vector<LogMatch> matches;
  std::vector<SwlMatch> swl;
  std::vector<LogAnswer> answers;
  std::vector<std::uint64_t> counts;
  const auto group_counts = [&] {
    for (const CardPage page : {CardPage::ToConfirm, CardPage::SwlReports, CardPage::Inbox}) {
      counts = card_group_counts(page, 0, card_group_count, data.cards, matches, swl);
      keep(counts);
    }
  };

  constexpr int runs = 15;
  print_machine_load();
  const Timing t_match = time_runs(runs, [&] { matches = match_cards_to_log(data); });
  const Timing t_swl = time_runs(runs, [&] { swl = match_swl_reports(data); });
  const Timing t_answers = time_runs(runs, [&] { answers = log_answers(data, matches); });
  const Timing t_groups = time_runs(runs, group_counts);
  const Timing t_index = time_runs(runs, [&] { keep(LogIndex(data.log)); });
  const auto whole = [&] {
    const LogIndex index(data.log);
    matches = match_cards_to_log(data.cards, data.log, index);
    swl = match_swl_reports(data.cards, data.log, index);
    answers = log_answers(data, matches);
    group_counts();
  };
  // What one frame asks after a change: the lists and the counts of the page shown.
  const auto one_page = [&] {
    const LogIndex index(data.log);
    matches = match_cards_to_log(data.cards, data.log, index);
    swl = match_swl_reports(data.cards, data.log, index);
    answers = log_answers(data, matches);
    counts = card_group_counts(CardPage::ToConfirm, 0, card_group_count, data.cards, matches, swl);
  };
  const Timing t_whole = time_runs(runs, whole);
  const Timing t_one_page = time_runs(runs, one_page);
  // The same where the rebuild gets no second core.
  max_loop_threads = 1;
  const Timing t_whole_alone = time_runs(runs, whole);
  const Timing t_one_page_alone = time_runs(runs, one_page);
  max_loop_threads = 4;

  // The plain way on every hundredth card, checked against the indexed results.
  std::size_t sample = 0, reports = 0, disagreements = 0;
  const double t_plain = best_seconds(1, [&] {
    for (std::size_t i = 0; i < data.cards.size(); i += sample_every) {
      ++sample;
      const LogMatch lm = plain_log_match(data.cards[i], data.log);
      const SwlMatch sm = plain_swl_match(data.cards[i], data.log);
      reports += sm.kind != SwlMatchKind::NotSwl;
      disagreements += !(lm == matches[i]) + !(sm.kind == swl[i].kind && sm.minutes == swl[i].minutes);
    }
  });
  const double t_plain_scaled = t_plain * static_cast<double>(data.cards.size()) / static_cast<double>(sample);

  std::size_t kinds[4] = {}, swl_kinds[3] = {};
  for (const LogMatch& m : matches) ++kinds[static_cast<int>(m.kind)];
  for (const SwlMatch& m : swl) {
    if (m.kind != SwlMatchKind::NotSwl) ++swl_kinds[static_cast<int>(m.kind)];
  }
  std::printf("%zu cards, %zu log entries; exact %zu, time differs %zu, band/mode %zu, not in log %zu; "
              "reports on air %zu, other band %zu, not on air %zu\n",
              data.cards.size(), data.log.size(), kinds[0], kinds[1], kinds[2], kinds[3], swl_kinds[0], swl_kinds[1],
              swl_kinds[2]);

  report_timing("LogIndex (built once for both matchers)", t_index, 1e3, "ms", "-", true);
  report_timing("match_cards_to_log (builds its own index)", t_match, 1e3, "ms", "-", true);
  report_timing("match_swl_reports (sorts the log times itself)", t_swl, 1e3, "ms", "-", true);
  report_timing("log_answers", t_answers, 1e3, "ms", "-", true);
  report_timing("card_group_counts, three pages", t_groups, 1e3, "ms", "-", true);
  report_timing("whole rebuild: index, both matchers, answers, 3 pages", t_whole, 1e3, "ms", "< 30 ms", t_whole.median < 0.030);
  report_timing("the same with the shown page's counts only", t_one_page, 1e3, "ms", "< 30 ms", t_one_page.median < 0.030);
  report_timing("whole rebuild on one thread", t_whole_alone, 1e3, "ms", "(figure)", true);
  report_timing("shown page's counts only, on one thread", t_one_page_alone, 1e3, "ms", "(figure)", true);
  report("plain comparison, 1/100 sample scaled up", t_plain_scaled * 1e3, "ms", "(peer)", true);
  std::printf("speed-up of the indexed rebuild over the plain comparison: %.0fx; sample of %zu cards (%zu reports), "
              "%zu disagreements\n",
              t_plain_scaled / t_whole.median, sample, reports, disagreements);
  std::printf("peak resident memory: %.1f MB\n", static_cast<double>(peak_rss_bytes()) / 1e6);
  return disagreements == 0 ? 0 : 1;
}
