/*
 * Decides what the card toolbars and the detail view offer, and carries out the clicks. Each frame
 * asks refresh_toolbar_counts, which walks the rows only when its memo no longer fits; the plan
 * functions turn those counts into buttons. A click goes back to the rows, because the counts hold
 * no positions: the confirm row functions choose them, then open_confirm_dialog builds the items
 * and drops those already queued. Actions that alter cards take the Locked state and report the
 * changed positions through note_cards_changed.
 */
#include "pages/cards/card_actions.hpp"

#include <algorithm>

#include "app/app.hpp"
#include "core/activity.hpp"
#include "demo/demo.hpp"
#include "i18n/tr.hpp"
#include "model/groups.hpp"
#include "model/key_probe.hpp"
#include "model/parallel.hpp"
#include "model/paths.hpp"
#include "pages/cards/detail_image.hpp"
#include "platform/files.hpp"

namespace quiravel {
namespace {

constexpr std::uint64_t sent_chip = 5;  // "Inviate" on "Da confermare"

// The ticked keys and the keys of the contacts waiting for their upload, to be tested against
// the cards' own fields. They refer to the App's and the queue's texts, which stay put while
// they are used. Only read once made: threads share them, each with a scratch buffer of its own.
struct RowProbes {
  KeyProbe ticked;
  KeyProbe waiting;

  // Contacts without a key confirm no card, so they are left out of `waiting`, which may then hold
  // fewer keys than the size it was given.
  explicit RowProbes(const ToolbarRows& rows) : ticked(rows.ticked.size()), waiting(rows.uploads.size()) {
    for (const std::string& k : rows.ticked) ticked.insert(k);
    rows.uploads.for_each([&](const PendingUpload& u) {
      if (u.key) waiting.insert(*u.key);
    });
  }
  bool is_ticked(const Card& c, std::string& scratch) const {
    return !ticked.empty() && ticked.contains(c.qso, scratch);
  }
  bool is_waiting(const Card& c, std::string& scratch) const {
    return !waiting.empty() && waiting.contains(c.qso, scratch);
  }
};

// A confirm button that would confirm `candidates` rows of which `waiting` already wait: it
// counts the others, and when it cannot act its hover text says why.
ActionButton confirm_button(std::string_view label, std::size_t candidates, std::size_t waiting, bool credentials,
                            std::string_view hover) {
  // The min keeps the unsigned subtraction from wrapping: 5 candidates with 2 waiting leave 3,
  // while 1 candidate with 2 waiting leaves 0.
  const std::size_t confirmable = candidates - std::min(waiting, candidates);
  ActionButton b{trf(label, confirmable), credentials && confirmable > 0, {}};
  if (!credentials) {
    b.hover = tr(no_credentials_text);
  } else if (confirmable == 0 && candidates > 0) {
    // With no candidates at all nothing is waiting either, so that case falls through to the
    // caller's own hover text.
    b.hover = tr(already_waiting_text);
  } else if (!hover.empty()) {
    b.hover = tr(hover);
  }
  return b;
}

}  // namespace

std::vector<std::size_t> ticked_visible_rows(const ToolbarRows& rows) {
  std::vector<std::size_t> out;
  if (rows.ticked.empty()) return out;
  const RowProbes probes(rows);
  std::string scratch;
  for (const std::size_t r : rows.visible) {
    if (r < rows.cards.size() && probes.is_ticked(rows.cards[r], scratch)) out.push_back(r);
  }
  return out;
}

std::vector<std::size_t> working_rows(const ToolbarRows& rows) {
  return rows.ticked.empty() ? rows.visible : ticked_visible_rows(rows);
}

ToolbarCounts count_toolbar_rows(const ToolbarRows& rows, const std::vector<LogMatch>& log_matches,
                                 const PositionSet& queued, const std::vector<CardFacts>& facts) {
  const bool any_ticked = !rows.ticked.empty();
  // Facts are looked up by card position, so a list of another length cannot be trusted to line
  // up; each row's facts are then worked out from its card.
  const bool have_facts = facts.size() == rows.cards.size();
  // The rows are in the table's order, so each one reads its card's facts and match from
  // somewhere else in memory: tens of thousands of rows are counted on a few threads, which
  // keep more of those reads in flight.
  const RowProbes probes(rows);
  const bool any_waiting = !probes.waiting.empty();
  // One partial count for each range. The sizes passed here and to for_each_range must be the
  // same, so that every `part` index has its slot; each range writes only its own slot and needs
  // no lock.
  std::vector<ToolbarCounts> parts(range_count(rows.visible.size(), cards_per_thread));
  for_each_range(rows.visible.size(), cards_per_thread, [&](std::size_t part, std::size_t first, std::size_t last) {
    ToolbarCounts& n = parts[part];
    std::string scratch;
    for (std::size_t i = first; i < last; ++i) {
      const std::size_t r = rows.visible[i];
      if (r >= rows.cards.size()) continue;
      // The card itself is read only to match its key against the ticks or the uploads.
      const CardFacts f = have_facts ? facts[r] : card_facts(rows.cards[r]);
      const bool ticked = any_ticked && probes.is_ticked(rows.cards[r], scratch);
      const bool ready = r < log_matches.size() && log_matches[r].kind == LogMatchKind::Exact;
      const bool to_confirm = f.to_confirm();
      // The key lookup is the costly part, so it runs only for rows that one of the waiting
      // counters below could count.
      const bool waiting = any_waiting && (ticked || ready || to_confirm) && probes.is_waiting(rows.cards[r], scratch);
      if (ticked) {
        ++n.ticked;
        n.ticked_waiting += waiting ? 1U : 0U;
        n.ticked_to_fetch += !f.image && !queued.contains(r) ? 1U : 0U;
        n.ticked_any_not_ignored = n.ticked_any_not_ignored || !f.ignored;
      }
      if (ready) {
        ++n.ready;
        n.ready_waiting += waiting ? 1U : 0U;
      }
      // With 10 visible rows and 3 ticked, `working` ends at 3; with nothing ticked it ends at 10.
      // This is the same choice working_rows makes, and the two must stay in step.
      if (ticked || !any_ticked) {
        ++n.working;
        n.working_to_confirm += to_confirm ? 1U : 0U;
        n.working_to_confirm_waiting += to_confirm && waiting ? 1U : 0U;
        n.working_any_not_ignored = n.working_any_not_ignored || !f.ignored;
      }
    }
  });
  ToolbarCounts n;
  // Sums and ORs give the same result in whatever order the ranges finished. A counter added to
  // ToolbarCounts must be merged here as well, or its value is lost.
  for (const ToolbarCounts& p : parts) {
    n.ticked += p.ticked;
    n.ticked_waiting += p.ticked_waiting;
    n.ticked_to_fetch += p.ticked_to_fetch;
    n.ticked_any_not_ignored = n.ticked_any_not_ignored || p.ticked_any_not_ignored;
    n.ready += p.ready;
    n.ready_waiting += p.ready_waiting;
    n.working += p.working;
    n.working_to_confirm += p.working_to_confirm;
    n.working_to_confirm_waiting += p.working_to_confirm_waiting;
    n.working_any_not_ignored = n.working_any_not_ignored || p.working_any_not_ignored;
  }
  return n;
}

UploadQueueMark upload_queue_mark(const WaitingUploads& uploads) {
  const std::deque<PendingUpload>& queue = uploads.queued();
  UploadQueueMark mark;
  mark.size = queue.size();
  // An empty queue has no ends to read, so both keys stay unset.
  if (!queue.empty()) {
    mark.front = queue.front().key;
    mark.back = queue.back().key;
  }
  mark.sending = uploads.sending_size();
  return mark;
}

const ToolbarCounts& refresh_toolbar_counts(ToolbarMemo& memo, std::uint64_t rows_generation, const ToolbarRows& rows,
                                            const std::vector<LogMatch>& log_matches,
                                            const PositionSet& queued,
                                            const std::vector<CardFacts>& facts) {
  // The mark is compared piece by piece, so a steady frame copies no key.
  const std::deque<PendingUpload>& q = rows.uploads.queued();
  // The empty test comes before front() and back(), which must not be called on an empty deque.
  // This comparison has to cover the same fields that upload_queue_mark stores.
  const bool same_uploads = memo.uploads.size == q.size() && memo.uploads.sending == rows.uploads.sending_size() &&
                            (q.empty() || (memo.uploads.front == q.front().key && memo.uploads.back == q.back().key));
  // The matches, the image queue and the facts are not compared, so a change in them shows only
  // once rows_generation moves. A new memo holds maximum values that no real count of ticks
  // equals, which makes the first call count. The returned reference points into the memo and its
  // contents change with the next recount.
  if (memo.rows_generation == rows_generation && memo.ticked == rows.ticked.size() && same_uploads) return memo.counts;
  memo.counts = count_toolbar_rows(rows, log_matches, queued, facts);
  memo.rows_generation = rows_generation;
  memo.ticked = rows.ticked.size();
  memo.uploads = upload_queue_mark(rows.uploads);
  return memo.counts;
}

InboxToolbarPlan inbox_toolbar_plan(const ToolbarCounts& counts, bool any_ticked, bool credentials,
                                    bool to_confirm_page, std::uint64_t chip) {
  InboxToolbarPlan plan;
  // Under sent_chip the page gets no confirm button at all, whatever is ticked.
  if (to_confirm_page && chip != sent_chip) {
    if (any_ticked) {
      plan.confirm = confirm_button("Conferma {}…", counts.ticked, counts.ticked_waiting, credentials, {});
    } else {
      plan.confirm = confirm_button("Conferma le pronte ({})…", counts.ready, counts.ready_waiting, credentials,
                                    "Quelle che coincidono con il tuo log");
      plan.reads_start_flag = true;
    }
  }
  if (any_ticked) {
    plan.images = ActionButton{trf("Scarica immagini ({})", counts.ticked_to_fetch), counts.ticked_to_fetch > 0, {}};
    // One ticked card that is not ignored is enough to make the button set the flag: with 3 ticked
    // and 2 of them ignored it reads "Ignora", and only when all 3 are ignored does it offer the
    // reverse.
    plan.ignore_sets = counts.ticked_any_not_ignored;
    plan.ignore = ActionButton{std::string(tr(plan.ignore_sets ? "Ignora" : "Non ignorare")), true, {}};
  }
  return plan;
}

SwlToolbarPlan swl_toolbar_plan(const ToolbarCounts& counts, bool any_ticked, bool credentials) {
  SwlToolbarPlan plan;
  // With nothing to confirm the button is absent; when all of those rows already wait it stays,
  // disabled, and its hover text explains why.
  if (counts.working_to_confirm > 0) {
    plan.confirm = confirm_button(any_ticked ? "Conferma {}…" : "Conferma questi ({})…", counts.working_to_confirm,
                                  counts.working_to_confirm_waiting, credentials,
                                  "Invia la tua eQSL di conferma a questi ascoltatori");
  }
  if (counts.working > 0) {
    plan.ignore_sets = counts.working_any_not_ignored;
    const std::string_view text =
        plan.ignore_sets ? (any_ticked ? "Ignora ({})" : "Ignora questi ({})") : "Non ignorare ({})";
    plan.ignore = ActionButton{
        trf(text, counts.working), true,
        std::string(tr("Li metti da parte: restano nel gruppo Ignorati e puoi riprenderli quando vuoi"))};
  }
  return plan;
}

std::vector<std::size_t> inbox_confirm_rows(const ToolbarRows& rows, const std::vector<LogMatch>& log_matches) {
  const RowProbes probes(rows);
  const bool any_ticked = !rows.ticked.empty();
  std::vector<std::size_t> out;
  std::string scratch;
  for (const std::size_t r : rows.visible) {
    if (r >= rows.cards.size()) continue;
    const Card& c = rows.cards[r];
    // The choice mirrors the `ticked` and `ready` counts behind the button's label. Whether a card
    // is still to confirm is not tested here; confirm_candidates does that when the dialog is
    // opened.
    const bool chosen = any_ticked ? probes.is_ticked(c, scratch)
                                   : r < log_matches.size() && log_matches[r].kind == LogMatchKind::Exact;
    if (chosen && !probes.is_waiting(c, scratch)) out.push_back(r);
  }
  return out;
}

std::vector<std::size_t> swl_confirm_rows(const ToolbarRows& rows) {
  const RowProbes probes(rows);
  std::vector<std::size_t> out;
  std::string scratch;
  for (const std::size_t r : working_rows(rows)) {
    // The range test is needed because working_rows hands back the visible rows unchecked when
    // nothing is ticked.
    if (r < rows.cards.size() && is_to_confirm(rows.cards[r]) && !probes.is_waiting(rows.cards[r], scratch)) {
      out.push_back(r);
    }
  }
  return out;
}

std::vector<std::string> ticked_rows_to_fetch(const ToolbarRows& rows, const PositionSet& queued) {
  std::vector<std::string> keys;
  // ticked_visible_rows has already dropped positions past the cards, so the rows can be indexed
  // directly.
  for (const std::size_t r : ticked_visible_rows(rows)) {
    if (!rows.cards[r].image && !queued.contains(r)) keys.push_back(qso_match_key(rows.cards[r].qso));
  }
  return keys;
}

DetailActionsPlan detail_actions_plan(const Card& card, bool queued, bool fetching, bool image_shown, bool credentials,
                                      bool upload_waiting) {
  DetailActionsPlan plan;
  plan.confirm = is_to_confirm(card);
  plan.confirm_enabled = plan.confirm && credentials && !upload_waiting;
  // Missing credentials come first: when both reasons hold, the user is told the one they can act
  // on.
  if (plan.confirm && !credentials) {
    plan.confirm_why = no_credentials_text;
  } else if (plan.confirm && upload_waiting) {
    plan.confirm_why = already_waiting_text;
  }
  // A card with an image, or with one queued or on its way, leaves `fetch` empty and so shows no
  // button.
  if (!card.image && !queued && !fetching) plan.fetch = card.image_error ? "Riprova immagine" : "Scarica immagine";
  plan.view_large = card.image.has_value();
  // The marker is ruled out before the text is read as a path. A bare file name such as "a.jpg"
  // has no parent folder to open.
  plan.open_folder = image_shown && card.image && *card.image != sample_image_marker &&
                     path_from_utf8(*card.image).has_parent_path();
  // Once the card is confirmed or has a sent time, neither ignoring nor rejecting it is offered.
  const bool open_question = card.confirm == Status::Unconfirmed && !card.sent_at;
  if (open_question) plan.ignore = card.ignored ? "Non ignorare" : "Ignora";
  plan.reject_link = open_question;
  return plan;
}

void set_cards_ignored(Locked& state, const std::vector<std::size_t>& rows, bool ignored) {
  AccountData& data = state->account_data.edit();
  std::vector<std::size_t> changed;
  for (const std::size_t r : rows) {
    if (r < data.cards.size()) {
      data.cards[r].ignored = ignored;
      // Every valid position is reported, including cards whose flag already had this value.
      changed.push_back(r);
    }
  }
  note_cards_changed(*state, changed);
}

std::vector<UploadItem> not_yet_queued(std::vector<UploadItem> items, const WaitingUploads& uploads) {
  KeySet seen;
  uploads.for_each([&](const PendingUpload& u) {
    if (u.key) seen.insert(*u.key);
  });
  // The insert both tests and records: with A waiting, the items A, B, B leave one B. An item
  // without a key skips the insert and is kept, since there is nothing to compare it by.
  std::erase_if(items, [&](const UploadItem& item) { return item.key && !seen.insert(*item.key).second; });
  return items;
}

void open_confirm_items(App& app, const CoreState& state, std::vector<UploadItem> items) {
  items = not_yet_queued(std::move(items), waiting_uploads(state));
  // Leaving here keeps a list that is already open, and its tick, as they were.
  if (items.empty()) return;
  app.confirm_items = std::move(items);
  // The tick belongs to the list it was given for, so a new list starts without it.
  app.confirm_checked = false;
}

void open_confirm_dialog(App& app, const CoreState& state, const std::vector<std::size_t>& rows,
                         const std::vector<LogMatch>& log_matches) {
  // Two filters apply in turn: confirm_candidates drops cards no longer to confirm, then
  // open_confirm_items drops contacts already waiting.
  open_confirm_items(app, state, confirm_candidates(rows, *state.account_data, log_matches));
}

std::size_t queue_images_and_report(Locked& state, std::vector<std::string> keys) {
  // The message reports the number queue_images returns, not the number of keys passed in.
  const std::size_t n = queue_images(state, std::move(keys), true);
  const std::string count = n == 1 ? "1 " + std::string(tr("cartolina"))
                                   : std::to_string(n) + " " + std::string(tr("cartoline"));
  push_log(state, LogKind::Success, trf("{} in coda.", count));
  return n;
}

void fetch_card_image_again(Locked& state, std::size_t position) {
  if (position >= state->account_data->cards.size()) return;
  const std::string key = qso_match_key(state->account_data->cards[position].qso);
  state->account_data.edit().cards[position].image.reset();
  (void)queue_image(state, key, true);
  // This runs whatever queue_image returned, because clearing the image has already changed the
  // card.
  note_cards_changed(*state, {position});
}

std::optional<std::filesystem::path> openable_card_image(std::string_view image) {
  const std::filesystem::path path = path_from_utf8(image);
  // A relative path would depend on the working directory, so it is refused before the disk is
  // touched.
  if (!path.is_absolute() || path_kind(path) != PathKind::File) return std::nullopt;
  // Eight bytes cover the longest of the three signatures, the PNG one. The content decides, not
  // the file's extension, and a failed read counts as no image.
  const auto head = read_file_start(path, 8);
  if (!head || !is_card_image_content(*head)) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> openable_card_folder(std::string_view image) {
  const std::filesystem::path path = path_from_utf8(image);
  // Only the folder has to exist, so it can still be opened after the image file itself is gone.
  if (!path.is_absolute() || !path.has_parent_path() || path_kind(path.parent_path()) != PathKind::Folder) {
    return std::nullopt;
  }
  return path.parent_path();
}

}  // namespace quiravel
