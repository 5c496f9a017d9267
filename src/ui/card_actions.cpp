/*
 * Works out which card rows the toolbars and the card detail can act on, and carries out some of
 * those actions. The plan functions only read: they turn the visible rows, the ticks and the keys
 * of waiting uploads into labels, enabled flags and row lists. The functions taking a `Locked`
 * state change cards or the image queue under the caller's lock. Rows are card positions, so a row
 * list holds only for the card list it was made from.
 */
#include "ui/card_actions.hpp"

#include <algorithm>
#include <fstream>

#include "core/activity.hpp"
#include "demo/demo.hpp"
#include "i18n/tr.hpp"
#include "model/groups.hpp"
#include "ui/app.hpp"
#include "ui/detail_image.hpp"

namespace quiravel {
namespace {

constexpr std::uint64_t sent_chip = 5;  // "Inviate" on "Da confermare"

std::vector<std::size_t> to_confirm_among(const std::vector<std::size_t>& rows, const CardList& cards) {
  std::vector<std::size_t> out;
  for (const std::size_t r : rows) {
    if (r < cards.size() && is_to_confirm(cards[r])) out.push_back(r);
  }
  return out;
}

bool any_not_ignored(const std::vector<std::size_t>& rows, const CardList& cards) {
  return std::any_of(rows.begin(), rows.end(), [&](std::size_t r) { return r < cards.size() && !cards[r].ignored; });
}

// `rows` without the cards whose confirming contact already waits for its upload.
std::vector<std::size_t> not_waiting(std::vector<std::size_t> rows, const ToolbarRows& in) {
  if (in.waiting.empty()) return rows;
  std::string key;
  std::erase_if(rows, [&](std::size_t r) {
    key.clear();
    append_qso_match_key(key, in.cards[r].qso);
    return in.waiting.contains(key);
  });
  return rows;
}

// A confirm button over `candidates` (the rows it would confirm, waiting ones included): it
// counts and confirms those not waiting yet, and when it cannot act its hover text says why.
ActionButton confirm_button(std::string_view label, const std::vector<std::size_t>& candidates,
                            const std::vector<std::size_t>& confirmable, bool credentials, std::string_view hover) {
  // The label counts only what a click would confirm: with 5 candidates of which 2 already wait,
  // it shows 3. Without credentials the button is disabled but keeps its count, and the
  // credentials text wins over the other hints.
  ActionButton b{trf(label, confirmable.size()), credentials && !confirmable.empty(), {}};
  if (!credentials) {
    b.hover = tr(no_credentials_text);
  } else if (confirmable.empty() && !candidates.empty()) {
    b.hover = tr(already_waiting_text);
  } else if (!hover.empty()) {
    b.hover = tr(hover);
  }
  return b;
}

}  // namespace

KeySet waiting_upload_keys(const std::deque<PendingUpload>& queue) {
  KeySet keys;
  for (const PendingUpload& u : queue) {
    if (u.key) keys.insert(*u.key);
  }
  return keys;
}

// Walks the visible rows rather than the ticks, so the result keeps their order and a ticked card
// that is not visible is left out.
std::vector<std::size_t> ticked_visible_rows(const ToolbarRows& rows) {
  std::vector<std::size_t> out;
  if (rows.ticked.empty()) return out;
  // Drawn every frame over every visible row while something is ticked: one key buffer.
  std::string key;
  for (const std::size_t r : rows.visible) {
    if (r >= rows.cards.size()) continue;
    key.clear();
    append_qso_match_key(key, rows.cards[r].qso);
    if (rows.ticked.contains(key)) out.push_back(r);
  }
  return out;
}

std::vector<std::size_t> working_rows(const ToolbarRows& rows) {
  return rows.ticked.empty() ? rows.visible : ticked_visible_rows(rows);
}

InboxToolbarPlan inbox_toolbar_plan(const ToolbarRows& rows, const std::vector<LogMatch>& log_matches,
                                    const std::unordered_set<std::size_t>& queued, bool credentials,
                                    bool to_confirm_page, std::uint64_t chip) {
  InboxToolbarPlan plan;
  const std::vector<std::size_t> ticked = ticked_visible_rows(rows);
  const bool any_ticked = !rows.ticked.empty();
  if (to_confirm_page && chip != sent_chip) {
    if (any_ticked) {
      plan.confirm_rows = not_waiting(ticked, rows);
      plan.confirm = confirm_button("Conferma {}…", ticked, plan.confirm_rows, credentials, {});
    } else {
      std::vector<std::size_t> ready;
      for (const std::size_t r : rows.visible) {
        // Matches are looked up by card position. A row past the end of the list, possible when
        // the list was built for other data, does not count as ready.
        if (r < log_matches.size() && log_matches[r].kind == LogMatchKind::Exact) ready.push_back(r);
      }
      plan.confirm_rows = not_waiting(ready, rows);
      plan.confirm = confirm_button("Conferma le pronte ({})…", ready, plan.confirm_rows, credentials,
                                    "Quelle che coincidono con il tuo log");
      plan.reads_start_flag = true;
      plan.on_start_rows = rows.visible;
    }
  }
  if (any_ticked) {
    for (const std::size_t r : ticked) {
      // Cards that have an image or are already queued are skipped: 4 ticked cards, one with an
      // image and another queued, give "Scarica immagini (2)".
      if (!rows.cards[r].image && !queued.contains(r)) plan.image_keys.push_back(qso_match_key(rows.cards[r].qso));
    }
    plan.images = ActionButton{trf("Scarica immagini ({})", plan.image_keys.size()), !plan.image_keys.empty(), {}};
    // One card not yet ignored is enough to make the button ignore them all; it offers the way
    // back only when none is left to ignore.
    plan.ignore_sets = any_not_ignored(ticked, rows.cards);
    plan.ignore = ActionButton{std::string(tr(plan.ignore_sets ? "Ignora" : "Non ignorare")), true, {}};
    plan.ignore_rows = ticked;
  }
  plan.export_rows = any_ticked ? ticked : rows.visible;
  return plan;
}

SwlToolbarPlan swl_toolbar_plan(const ToolbarRows& rows, bool credentials) {
  SwlToolbarPlan plan;
  plan.working = working_rows(rows);
  const bool any_ticked = !rows.ticked.empty();
  const std::vector<std::size_t> to_confirm = to_confirm_among(plan.working, rows.cards);
  plan.confirm_rows = not_waiting(to_confirm, rows);
  // Tests the candidates, not `confirm_rows`: when all of them already wait, the button still
  // appears, disabled, with the reason as its hover text.
  if (!to_confirm.empty()) {
    plan.confirm = confirm_button(any_ticked ? "Conferma {}…" : "Conferma questi ({})…", to_confirm, plan.confirm_rows,
                                  credentials, "Invia la tua eQSL di conferma a questi ascoltatori");
  }
  if (!plan.working.empty()) {
    plan.ignore_sets = any_not_ignored(plan.working, rows.cards);
    const std::string_view text =
        plan.ignore_sets ? (any_ticked ? "Ignora ({})" : "Ignora questi ({})") : "Non ignorare ({})";
    plan.ignore = ActionButton{
        trf(text, plan.working.size()), true,
        std::string(tr("Li metti da parte: restano nel gruppo Ignorati e puoi riprenderli quando vuoi"))};
  }
  return plan;
}

DetailActionsPlan detail_actions_plan(const Card& card, bool queued, bool fetching, bool image_shown, bool credentials,
                                      bool upload_waiting) {
  DetailActionsPlan plan;
  plan.confirm = is_to_confirm(card);
  plan.confirm_enabled = plan.confirm && credentials && !upload_waiting;
  if (plan.confirm && !credentials) {
    plan.confirm_why = no_credentials_text;
  } else if (plan.confirm && upload_waiting) {
    plan.confirm_why = already_waiting_text;
  }
  // A recorded error only changes the wording; a card with an image, in the queue or being fetched
  // offers no download.
  if (!card.image && !queued && !fetching) plan.fetch = card.image_error ? "Riprova immagine" : "Scarica immagine";
  plan.view_large = card.image.has_value();
  plan.open_folder = image_shown && card.image && *card.image != sample_image_marker &&
                     std::filesystem::path(*card.image).has_parent_path();
  // Ignoring does not close the question: an ignored card still qualifies, which is what lets the
  // user take it back.
  const bool open_question = card.confirm == Status::Unconfirmed && !card.sent_at;
  if (open_question) plan.ignore = card.ignored ? "Non ignorare" : "Ignora";
  plan.reject_link = open_question;
  return plan;
}

void set_cards_ignored(Locked& state, const std::vector<std::size_t>& rows, bool ignored) {
  AccountData& data = state->account_data.edit();
  for (const std::size_t r : rows) {
    if (r < data.cards.size()) data.cards[r].ignored = ignored;
  }
  // The page cache is rebuilt only when this version moves; without the step its lists and counts
  // would still reflect the old ignored flags.
  ++state->data_version;
  state->archive_dirty = true;
}

std::vector<UploadItem> not_yet_queued(std::vector<UploadItem> items, const std::deque<PendingUpload>& queue) {
  KeySet seen = waiting_upload_keys(queue);
  // `seen` starts with the waiting keys and grows with each item kept, so a key repeated within
  // `items` is dropped too. With A waiting, items A, B, B come out as one B; items without a key
  // always stay.
  std::erase_if(items, [&](const UploadItem& item) { return item.key && !seen.insert(*item.key).second; });
  return items;
}

void open_confirm_items(App& app, const CoreState& state, std::vector<UploadItem> items) {
  items = not_yet_queued(std::move(items), state.upload_queue);
  if (items.empty()) return;
  app.confirm_items = std::move(items);
  app.confirm_checked = false;
}

void open_confirm_dialog(App& app, const CoreState& state, const std::vector<std::size_t>& rows,
                         const std::vector<LogMatch>& log_matches) {
  open_confirm_items(app, state, confirm_candidates(rows, *state.account_data, log_matches));
}

std::size_t queue_images_and_report(Locked& state, std::vector<std::string> keys) {
  const std::size_t n = queue_images(state, std::move(keys), true);
  // The number is joined to its noun first because the message has a single slot: 1 gives "1
  // cartolina in coda.", while 0 and 3 take the plural.
  const std::string count = n == 1 ? "1 " + std::string(tr("cartolina"))
                                   : std::to_string(n) + " " + std::string(tr("cartoline"));
  push_log(state, LogKind::Success, trf("{} in coda.", count));
  return n;
}

void fetch_card_image_again(Locked& state, std::size_t position) {
  if (position >= state->account_data->cards.size()) return;
  // The key is built before `edit()`, which may copy the account data when a snapshot of it is
  // still held.
  const std::string key = qso_match_key(state->account_data->cards[position].qso);
  state->account_data.edit().cards[position].image.reset();
  (void)queue_image(state, key, true);
  ++state->data_version;
  state->archive_dirty = true;
}

std::optional<std::filesystem::path> openable_card_image(std::string_view image) {
  const std::filesystem::path path(image);
  std::error_code ec;
  if (!path.is_absolute() || !std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  char head[8] = {};
  in.read(head, sizeof head);
  // Judged by up to 8 leading bytes, not by the extension. A shorter file passes only what was
  // read, and one that cannot be opened passes an empty view.
  if (!is_card_image_content(std::string_view(head, static_cast<std::size_t>(in.gcount())))) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> openable_card_folder(std::string_view image) {
  const std::filesystem::path path(image);
  std::error_code ec;
  // Only the folder has to exist; the image itself may be gone.
  if (!path.is_absolute() || !path.has_parent_path() || !std::filesystem::is_directory(path.parent_path(), ec)) {
    return std::nullopt;
  }
  return path.parent_path();
}

}  // namespace quiravel
