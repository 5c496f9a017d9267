#include "ui/card_actions.hpp"

#include <algorithm>

#include "core/activity.hpp"
#include "demo/demo.hpp"
#include "i18n/tr.hpp"
#include "model/groups.hpp"
#include "model/paths.hpp"
#include "platform/files.hpp"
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

}  // namespace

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
      plan.confirm = ActionButton{trf("Conferma {}…", rows.ticked.size()), credentials, {}};
      plan.confirm_rows = ticked;
    } else {
      for (const std::size_t r : rows.visible) {
        if (r < log_matches.size() && log_matches[r].kind == LogMatchKind::Exact) plan.confirm_rows.push_back(r);
      }
      plan.confirm = ActionButton{trf("Conferma le pronte ({})…", plan.confirm_rows.size()),
                                  credentials && !plan.confirm_rows.empty(),
                                  std::string(tr("Quelle che coincidono con il tuo log"))};
      plan.reads_start_flag = true;
      plan.on_start_rows = rows.visible;
    }
  }
  if (any_ticked) {
    for (const std::size_t r : ticked) {
      if (!rows.cards[r].image && !queued.contains(r)) plan.image_keys.push_back(qso_match_key(rows.cards[r].qso));
    }
    plan.images = ActionButton{trf("Scarica immagini ({})", plan.image_keys.size()), !plan.image_keys.empty(), {}};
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
  plan.confirm_rows = to_confirm_among(plan.working, rows.cards);
  if (!plan.confirm_rows.empty()) {
    plan.confirm = ActionButton{
        trf(any_ticked ? "Conferma {}…" : "Conferma questi ({})…", plan.confirm_rows.size()), credentials,
        std::string(tr("Invia la tua eQSL di conferma a questi ascoltatori"))};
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

DetailActionsPlan detail_actions_plan(const Card& card, bool queued, bool fetching, bool image_shown, bool credentials) {
  DetailActionsPlan plan;
  plan.confirm = is_to_confirm(card);
  plan.confirm_enabled = plan.confirm && credentials;
  if (!card.image && !queued && !fetching) plan.fetch = card.image_error ? "Riprova immagine" : "Scarica immagine";
  plan.view_large = card.image.has_value();
  plan.open_folder = image_shown && card.image && *card.image != sample_image_marker &&
                     path_from_utf8(*card.image).has_parent_path();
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
  ++state->data_version;
  state->archive_dirty = true;
}

std::vector<UploadItem> not_yet_queued(std::vector<UploadItem> items, const std::deque<PendingUpload>& queue) {
  KeySet seen;
  for (const PendingUpload& u : queue) {
    if (u.key) seen.insert(*u.key);
  }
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
  ++state->data_version;
  state->archive_dirty = true;
}

std::optional<std::filesystem::path> openable_card_image(std::string_view image) {
  const std::filesystem::path path = path_from_utf8(image);
  if (!path.is_absolute() || path_kind(path) != PathKind::File) return std::nullopt;
  const auto head = read_file_start(path, 8);
  if (!head || !is_card_image_content(*head)) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> openable_card_folder(std::string_view image) {
  const std::filesystem::path path = path_from_utf8(image);
  if (!path.is_absolute() || !path.has_parent_path() || path_kind(path.parent_path()) != PathKind::Folder) {
    return std::nullopt;
  }
  return path.parent_path();
}

}  // namespace quiravel
