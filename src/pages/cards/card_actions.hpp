#pragma once
// What the user does to cards: which toolbar and detail buttons stand, what they read, whether
// they can be used and what they act on; and the actions themselves (ignore, queue images,
// open the confirm dialog, open a card's image or folder). The plans are pure; the drawing
// code only paints them.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/table_rows.hpp"
#include "core/shared_state.hpp"
#include "model/groups.hpp"
#include "model/keys.hpp"
#include "model/match.hpp"
#include "model/position_set.hpp"
#include "model/upload_items.hpp"

namespace quiravel {

class App;
class Opener;

// A toolbar button as drawn: its label and hover text already translated (an empty hover
// text: none).
struct ActionButton {
  std::string label;
  bool enabled = true;
  std::string hover;
  friend bool operator==(const ActionButton&, const ActionButton&) = default;
};

// Why a confirm button cannot act (Italian; translated where shown).
inline constexpr std::string_view no_credentials_text = "Prima inserisci account e password in Impostazioni";
inline constexpr std::string_view already_waiting_text = "Già in coda: parte con il prossimo invio a eQSL";

// The rows a toolbar works on, all positions in the account's cards.
struct ToolbarRows {
  const std::vector<std::size_t>& visible;  // the table's rows, in their order
  const KeySet& ticked;                     // the match keys of the ticked rows
  const CardList& cards;
  WaitingUploads uploads;  // contacts queued or being sent: they wait already
};
// The visible rows whose card is ticked, in visible order.
std::vector<std::size_t> ticked_visible_rows(const ToolbarRows& rows);
// The ticked visible rows when something is ticked, else every visible row.
std::vector<std::size_t> working_rows(const ToolbarRows& rows);

// What the toolbars count over their rows. Worked out once per rebuild of the rows and again
// only when the ticked rows or the upload queue change, so a steady frame walks no row; the
// lists a button acts on are made when it is clicked.
struct ToolbarCounts {
  std::size_t ticked = 0;             // ticked visible rows
  std::size_t ticked_waiting = 0;     // of those, the ones whose confirming contact waits
  std::size_t ticked_to_fetch = 0;    // of those, the ones without an image and not queued
  bool ticked_any_not_ignored = false;
  std::size_t ready = 0;              // visible rows that match the log exactly
  std::size_t ready_waiting = 0;      // of those, the ones whose confirming contact waits
  std::size_t working = 0;            // ticked visible rows when something is ticked, else visible rows
  std::size_t working_to_confirm = 0;  // of those, the ones still to confirm
  std::size_t working_to_confirm_waiting = 0;  // of those, the ones whose contact waits
  bool working_any_not_ignored = false;
  friend bool operator==(const ToolbarCounts&, const ToolbarCounts&) = default;
};
// `facts` (the page cache's, one per card) spare reading the cards themselves; a list that does
// not cover the cards is not used.
ToolbarCounts count_toolbar_rows(const ToolbarRows& rows, const std::vector<LogMatch>& log_matches,
                                 const PositionSet& queued, const std::vector<CardFacts>& facts = {});

// Where the waiting uploads stood when the counts were made: the queue's length and the keys at
// its two ends, and the size of the batch being sent. Contacts join the queue at its back (only
// through the window) and leave from its front (the worker) into the batch, which empties when
// its outcome is stored; so between two frames any change of them changes one of these.
struct UploadQueueMark {
  std::size_t size = SIZE_MAX;
  std::optional<std::string> front, back;
  std::size_t sending = SIZE_MAX;
  friend bool operator==(const UploadQueueMark&, const UploadQueueMark&) = default;
};
UploadQueueMark upload_queue_mark(const WaitingUploads& uploads);

// The toolbar counts kept between frames, with what they were counted for.
struct ToolbarMemo {
  std::uint64_t rows_generation = UINT64_MAX;  // App::rows_generation: the rows and their cards
  std::size_t ticked = SIZE_MAX;               // the number of ticked rows
  UploadQueueMark uploads;
  ToolbarCounts counts;
};
// Counts again when the rows or their cards changed since (a new rows generation), when the
// number of ticked rows changed (every tick, untick, "select all" and send changes it, and the
// rows are rebuilt whenever anything else moves), or when the upload queue changed.
const ToolbarCounts& refresh_toolbar_counts(ToolbarMemo& memo, std::uint64_t rows_generation, const ToolbarRows& rows,
                                            const std::vector<LogMatch>& log_matches,
                                            const PositionSet& queued,
                                            const std::vector<CardFacts>& facts = {});

// The toolbar of "Da confermare" and "Posta in arrivo": the buttons as drawn.
struct InboxToolbarPlan {
  std::optional<ActionButton> confirm;
  bool reads_start_flag = false;           // `open_confirm_on_start` opens the dialog over the visible rows
  std::optional<ActionButton> images;      // with ticked rows
  std::optional<ActionButton> ignore;      // with ticked rows
  bool ignore_sets = true;                 // a click sets `ignored` (else clears it)
};
InboxToolbarPlan inbox_toolbar_plan(const ToolbarCounts& counts, bool any_ticked, bool credentials,
                                    bool to_confirm_page, std::uint64_t chip);

// The toolbar of "Rapporti SWL". The ignore button and the export act on the working rows.
struct SwlToolbarPlan {
  std::optional<ActionButton> confirm;
  std::optional<ActionButton> ignore;
  bool ignore_sets = true;
};
SwlToolbarPlan swl_toolbar_plan(const ToolbarCounts& counts, bool any_ticked, bool credentials);

// What a click on a confirm button opens the dialog over: on "Da confermare" the ticked
// visible rows, or with nothing ticked the visible rows that match the log exactly; on
// "Rapporti SWL" the working rows still to confirm. In both, without the cards whose
// confirming contact already waits.
std::vector<std::size_t> inbox_confirm_rows(const ToolbarRows& rows, const std::vector<LogMatch>& log_matches);
std::vector<std::size_t> swl_confirm_rows(const ToolbarRows& rows);
// The match keys of the ticked visible cards without an image and not queued, in row order.
std::vector<std::string> ticked_rows_to_fetch(const ToolbarRows& rows, const PositionSet& queued);

// The action row of the card detail; texts are Italian (translated where drawn).
struct DetailActionsPlan {
  bool confirm = false;  // "Conferma…"
  bool confirm_enabled = false;
  std::string_view fetch;   // "Scarica immagine" or "Riprova immagine"; empty: none
  bool view_large = false;  // "Guarda in grande"
  bool open_folder = false; // "Apri cartella"
  std::string_view ignore;  // "Ignora" or "Non ignorare"; empty: none
  bool reject_link = false; // "Rifiutala sul sito eQSL"
  std::string_view confirm_why;  // why "Conferma…" cannot act; empty while it can
  friend bool operator==(const DetailActionsPlan&, const DetailActionsPlan&) = default;
};
// `queued`: the card's key is in the image queue; `fetching`: the worker fetches it now;
// `image_shown`: the detail loaded and showed its image file; `upload_waiting`: its
// confirming contact already waits in the upload queue.
DetailActionsPlan detail_actions_plan(const Card& card, bool queued, bool fetching, bool image_shown, bool credentials,
                                      bool upload_waiting = false);

// Sets (or clears) `ignored` on the cards at `rows`; the data version moves and the archive is
// marked changed even when no flag changed. Rows past the cards are passed over.
void set_cards_ignored(Locked& state, const std::vector<std::size_t>& rows, bool ignored);

// `items` without those that confirm a card whose contact already waits for its upload, or
// comes earlier in the list: a contact is never queued twice.
std::vector<UploadItem> not_yet_queued(std::vector<UploadItem> items, const WaitingUploads& uploads);

// The confirm dialog over the to-confirm cards among `rows` not yet queued for upload: opens it
// (replacing any open list, unticked) when there is at least one; otherwise nothing changes.
void open_confirm_dialog(App& app, const CoreState& state, const std::vector<std::size_t>& rows,
                         const std::vector<LogMatch>& log_matches);
// Opens the dialog over those of `items` not yet queued, when there is at least one.
void open_confirm_items(App& app, const CoreState& state, std::vector<UploadItem> items);

// Queues the images of `keys` (retry on) and writes how many were queued to the activity log
// and the status line: "1 cartolina in coda." or "{n} cartoline in coda.".
std::size_t queue_images_and_report(Locked& state, std::vector<std::string> keys);

// Gives "Scaricala di nuovo": clears the card's image, queues it again (retry on), and moves
// the data version and marks the archive changed even when its key was already queued.
void fetch_card_image_again(Locked& state, std::size_t position);

// The path an image click may open: absolute, and an existing regular file whose content
// starts as a JPEG, PNG or GIF does. None otherwise.
std::optional<std::filesystem::path> openable_card_image(std::string_view image);
// The folder "Apri cartella" may open: the parent of `image` when `image` is absolute and the
// parent is an existing folder.
std::optional<std::filesystem::path> openable_card_folder(std::string_view image);

}  // namespace quiravel
