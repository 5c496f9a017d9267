// One card image: fetched, written into the cards folder under a name of its own, recorded in
// the card; after a failure the back-off and the re-queueing that the pacing then enforces.
#include <algorithm>
#include <deque>
#include <limits>

#include "core/activity.hpp"
#include "core/state_files.hpp"
#include "demo/demo.hpp"
#include "i18n/tr.hpp"
#include "jobs/executor.hpp"
#include "jobs/job_run.hpp"
#include "model/paths.hpp"
#include "model/text.hpp"

namespace quiravel {
namespace {

constexpr std::int64_t overload_hold_secs = 120;
constexpr std::int64_t overload_slow_secs = 1800;
// Image-less card pages in a row for one card that still read as an overload; the next one
// fails the card.
constexpr std::uint32_t imageless_answers_as_overload = 2;

struct StoredImage {
  std::string path;  // or the demo's marker
  bool throttled = false;
};

// The path for this card's image: the contact's own name, unless another card's image already
// lies there (calls such as "N0CALL/P" and "N0CALL-P" give one name); then "_2", "_3"...
// The card's own earlier file may be replaced. None when the folder has no text form to store.
std::optional<std::filesystem::path> free_image_path(SharedState& shared, const FetchImage& job, std::string_view ext) {
  const auto named = utf8_of_path(job.folder / path_from_utf8(image_file_name(job.qso, ext)));
  if (!named) return std::nullopt;
  const std::string& plain = *named;
  const std::string_view stem(plain.data(), plain.size() - ext.size() - 1);
  std::vector<std::string> taken;
  {
    Locked state = shared.lock();
    std::string key;
    for (const Card& c : state->account_data->cards) {
      if (!c.image || !c.image->starts_with(stem)) continue;
      key.clear();
      append_qso_match_key(key, c.qso);
      if (key != job.key) taken.push_back(*c.image);
    }
  }
  for (unsigned copy = 1;; ++copy) {
    std::filesystem::path candidate = copy == 1 ? path_from_utf8(plain) : job.folder / path_from_utf8(image_file_name(job.qso, ext, copy));
    // The folder has a text form, and the file names are plain ASCII.
    const std::string text = utf8_of_path(candidate).value_or(plain);
    if (std::find(taken.begin(), taken.end(), text) == taken.end()) return candidate;
  }
}

expected<StoredImage, ClientError> fetch_image(const JobRun& run, const FetchImage& job) {
  if (run.origin.demo) return StoredImage{std::string(sample_image_marker), false};
  auto image = run.client.fetch_card_image(job.credentials, job.qso, job.mode);
  if (!image) return unexpected(std::move(image).error());
  const auto path = free_image_path(run.shared, job, image->ext);
  const std::string_view bytes(reinterpret_cast<const char*>(image->bytes.data()), image->bytes.size());
  if (!path || !write_file_atomically(*path, bytes)) {
    return unexpected(
        ClientError{ClientErrorKind::Unexpected, std::string(tr("non riesco a scrivere nella cartella delle cartoline."))});
  }
  return StoredImage{utf8_of_path(*path).value_or(std::string()), image->throttled};
}

void count_failure(Pacer& pacer) {
  if (pacer.errors != std::numeric_limits<std::uint32_t>::max()) pacer.errors += 1;
}

// Where the card's key goes once the job's result is stored. The key stayed in the queue while
// the job ran; it leaves it only now.
enum class Requeue : std::uint8_t { Done, Front, Back };

void place_key(KeyQueue& queue, const std::string& key, Requeue where) {
  // Looked for through a const view: only the chunk that changes is made the queue's own.
  const KeyQueue& seen = queue;
  if (!seen.empty() && seen.front() == key) {
    queue.pop_front();
  } else if (const auto it = std::find(seen.begin(), seen.end(), key); it != seen.end()) {
    queue.erase(it);
  }
  if (where == Requeue::Front) queue.push_front(key);
  if (where == Requeue::Back) queue.push_back(key);
}

// The pause and the slower pace after the service said it is overloaded.
void start_overload_pause(Locked& state, Instant now) {
  CoreState& st = *state;
  st.pacer.hold_until = add_seconds(now, overload_hold_secs);
  st.pacer.slow_until = add_seconds(now, overload_slow_secs);
  push_log_and_status(state, LogKind::Info, tr(overload_notice_text));
}

// Both return the position of the card they changed, none when no card has the key any more.
std::optional<std::size_t> store_image(Locked& state, const FetchImage& job, const StoredImage& got, Instant now) {
  CoreState& st = *state;
  st.imageless_answers.reset();
  st.pacer.errors = 0;
  st.pacer.hold_until.reset();
  std::string call;
  std::optional<std::size_t> pos;
  {
    AccountData& data = st.account_data.edit();
    place_key(data.queue, job.key, Requeue::Done);
    pos = find_card_by_key(data.cards, job.key);
    if (pos) {
      Card& card = data.cards[*pos];
      card.image = got.path;
      card.image_error.reset();
      call = card.qso.call;
    }
  }
  push_activity(state, LogKind::Success, trf("Cartolina di {} scaricata.", call));
  if (got.throttled) start_overload_pause(state, now);
  return pos;
}

// Why the card's image cannot be had, as the answer said it, kept within the size of a stored
// text.
void set_image_error(Card& card, std::string text) {
  bound_text(text, stored_text_max_chars);
  card.image_error = std::move(text);
}

// An answer that fails the card: the back-off, and the reason kept with the card, whose key
// leaves the queue.
void fail_unexpected(Locked& state, Card* card, const ClientError& error, std::uint32_t minutes, Instant hold) {
  CoreState& st = *state;
  count_failure(st.pacer);
  st.pacer.hold_until = hold;
  if (card != nullptr) set_image_error(*card, client_error_text(error));
  push_log(state, LogKind::Error, trf("{} La prossima parte tra {} min.", client_error_text(error), minutes));
}

// Counts an image-less card page for the card, and says whether it still reads as an overload.
bool imageless_answer_is_overload(CoreState& st, const std::string& key) {
  auto& run = st.imageless_answers;
  if (!run || run->key != key) run = CoreState::ImagelessAnswers{key, 0};
  run->count += 1;
  if (run->count <= imageless_answers_as_overload) return true;
  run.reset();
  return false;
}

std::optional<std::size_t> store_image_failure(Locked& state, const JobRun& run, const FetchImage& job,
                                               const ClientError& error, Instant now) {
  CoreState& st = *state;
  if (error.kind != ClientErrorKind::NoImage) st.imageless_answers.reset();
  const std::uint32_t minutes = backoff_minutes(st.pacer.errors);
  const Instant hold = add_seconds(now, std::int64_t{minutes} * 60);
  AccountData& data = st.account_data.edit();
  const auto pos = find_card_by_key(data.cards, job.key);
  Card* card = pos ? &data.cards[*pos] : nullptr;
  Requeue where = Requeue::Done;
  switch (error.kind) {
    case ClientErrorKind::LoginRejected:
    case ClientErrorKind::AmbiguousAccount:
      // Tried first again once the login is mended.
      where = Requeue::Front;
      st.login_failed = true;
      push_log(state, LogKind::Error, client_error_text(error));
      break;
    case ClientErrorKind::MembershipRefused:
      // No card can be fetched with this account: stop asking (the queue stays, this card
      // first) and say so once.
      where = Requeue::Front;
      st.images_refused_for = run.origin.account_key;
      push_log(state, LogKind::Error, client_error_text(error));
      break;
    case ClientErrorKind::NoImage:
      if (!imageless_answer_is_overload(st, job.key)) {
        fail_unexpected(state, card, error, minutes, hold);
        break;
      }
      [[fallthrough]];
    case ClientErrorKind::Overloaded:
      // Nothing wrong with the card: asked again first, after the pause.
      where = Requeue::Front;
      start_overload_pause(state, now);
      break;
    case ClientErrorKind::ServiceDown:
    case ClientErrorKind::Unreachable:
      where = Requeue::Back;
      count_failure(st.pacer);
      st.pacer.hold_until = hold;
      push_log(state, LogKind::Error, trf("{} Riprovo tra {} min.", client_error_text(error), minutes));
      break;
    case ClientErrorKind::CardNotFound:
      st.pacer.errors = 0;
      st.pacer.hold_until.reset();
      if (card != nullptr) {
        if (!card->alt_mode && !card->qso.submode.empty()) {
          // Asked once more under the mode instead of the submode.
          card->alt_mode = true;
          where = Requeue::Back;
        } else {
          set_image_error(*card, client_error_text(error));
        }
      }
      break;
    case ClientErrorKind::ImageUnavailable:
      st.pacer.errors = 0;
      st.pacer.hold_until.reset();
      if (card != nullptr) set_image_error(*card, error.text);
      break;
    case ClientErrorKind::Unexpected:
      fail_unexpected(state, card, error, minutes, hold);
      break;
  }
  place_key(data.queue, job.key, where);
  return pos;
}

}  // namespace

std::uint32_t backoff_minutes(std::uint32_t errors_before) noexcept {
  switch (errors_before) {
    case 0:
      return 1;
    case 1:
      return 3;
    case 2:
      return 10;
    default:
      return 30;
  }
}

std::string image_file_name(const Qso& qso, std::string_view ext, unsigned copy) {
  std::string minutes;
  append_key_minutes(minutes, qso.when);  // YYYYMMDDHHMM
  const std::size_t date_len = minutes.size() - 4;
  std::string name = sanitize_file_part(qso.call);
  name += '_';
  name.append(minutes, 0, date_len);
  name += '_';
  name.append(minutes, date_len, 4);
  name += '_';
  name += sanitize_file_part(qso.band);
  name += '_';
  name += sanitize_file_part(qso.submode.empty() ? qso.mode : qso.submode);
  if (copy > 1) {
    name += '_';
    name += std::to_string(copy);
  }
  name += '.';
  name += ext;
  return name;
}

void run_fetch_image(const JobRun& run, const FetchImage& job) {
  const auto got = fetch_image(run, job);
  Locked state = run.shared.lock();
  if (!finish_job(state, run.origin)) return;
  CoreState& st = *state;
  const Instant now = run.clocks().utc_now();
  st.current_card_key.reset();
  st.pacer.last = now;
  st.settings_dirty = true;
  const std::optional<std::size_t> card =
      got ? store_image(state, job, *got, now) : store_image_failure(state, run, job, got.error(), now);
  // Only that card and the queue changed: the window updates that card alone.
  note_cards_changed(st, card ? std::vector<std::size_t>{*card} : std::vector<std::size_t>{});
  if (st.auto_run && *st.auto_run > 0) *st.auto_run -= 1;
}

}  // namespace quiravel
