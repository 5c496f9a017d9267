#pragma once
// The records the program keeps: contacts, cards, the station log, one account's data, the
// settings and the pacing state. Plain values with their defaults; their JSON forms are in
// records_json.hpp.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/chunked_list.hpp"
#include "model/time.hpp"

namespace quiravel {

// One radio contact. Every text may be empty. When the contact comes from ADIF, `call` is in
// ASCII capitals, `band` in lower case ("20m"), modes in upper case and `when` in whole minutes.
struct Qso {
  std::string call;
  DateTime when;  // UTC, without a zone; default 1970-01-01T00:00:00
  std::string band;
  std::string mode;
  std::string submode;
  std::string prop_mode;  // "SAT" for a contact through a satellite
  std::string sat_name;
  std::string rst_sent;
  std::string rst_rcvd;
  std::string msg;
  std::string grid;
  std::string country;

  friend bool operator==(const Qso&, const Qso&) = default;
};

// A card's state at the service.
enum class Status : std::uint8_t {
  Unknown = 0,      // not classified yet: new, or back after it was Gone
  Unconfirmed = 1,  // listed among the cards still to be confirmed
  Confirmed = 2,    // at the service and no longer waiting for a confirmation
  Gone = 3,         // no longer among the service's answers
};

// One card received in the account's inbox.
struct Card {
  Qso qso;
  bool swl = false;                      // a short-wave listener's report
  bool ag = false;                       // the sender's identity is verified by the service
  std::optional<Date> received;          // the day the card reached the service
  Status confirm = Status::Unknown;
  bool ignored = false;                  // set aside by the user
  std::optional<Instant> sent_at;        // when the confirming contact was uploaded
  std::string note;                      // outcome of that upload
  std::optional<std::string> image;      // full path of the saved image
  std::optional<std::string> image_error;  // why the image cannot be had, shown as it stands
  bool alt_mode = false;                 // next image request names the mode, not the submode

  friend bool operator==(const Card&, const Card&) = default;
};

// One contact of the user's station log.
struct LogEntry {
  Qso qso;
  bool in_outbox = false;  // already uploaded to the user's outbox at the service

  friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

// The lists of one account's data, kept in chunks that a save can share with the live data
// (see chunked_list.hpp). Code names these types: write against the vector-like subset (size,
// empty, operator[], iteration, push_back, emplace_back, reserve, back; push_front, pop_front
// and front for the queue), read through const references, and never rely on the elements
// being contiguous (no data(), spans or pointer arithmetic over them).
using CardList = ChunkedList<Card>;
using LogList = ChunkedList<LogEntry>;
using KeyQueue = ChunkedList<std::string, /*Deque=*/true>;

// Everything kept for one account: its archive file.
struct AccountData {
  CardList cards;      // in order of first arrival
  LogList log;         // in order of first addition
  KeyQueue queue;      // match keys of cards whose image is to be fetched; front first
  std::optional<Instant> last_sync;    // start of the last successful inbox sync
  std::optional<Instant> last_outbox;  // last successful outbox read

  friend bool operator==(const AccountData&, const AccountData&) = default;
};

// One account at the service. The password is never part of it.
struct Account {
  std::string call;  // the user name at the service
  std::string nick;  // QTH nickname; empty with a single location

  friend bool operator==(const Account&, const Account&) = default;
};

// The pace of image downloads. `clamp_rules` keeps the values in their ranges.
struct Rules {
  std::uint32_t gap_secs = 12;     // least seconds between two image requests (11..60)
  std::uint32_t batch = 200;       // most requests within the last `every_hours` hours (20..300)
  std::uint32_t every_hours = 3;   // length of that sliding window (1..24)
  bool use_window = false;         // downloads and the automatic sync only within the hours below
  std::uint32_t from = 22;         // local hour at which the window opens (0..23)
  std::uint32_t to = 7;            // local hour at which the window closes (0..23)

  friend bool operator==(const Rules&, const Rules&) = default;
};

// Which cards the automatic download takes. Empty sets let everything pass.
struct Filter {
  std::set<std::string> bands;
  std::set<std::string> modes;
  std::set<std::string> countries;
  bool sat_only = false;
  std::uint8_t status = 0;     // 0 any, 1 confirmed only, 2 unconfirmed only
  bool oldest_first = false;   // download order; false means newest contact first
  std::uint8_t swl = 0;        // 0 any, 1 without SWL reports, 2 SWL reports only

  friend bool operator==(const Filter&, const Filter&) = default;
};

// What the user chose: impostazioni.json.
struct Settings {
  std::vector<Account> accounts;
  std::size_t active = 0;  // index into `accounts`; may point past the list until checked
  Rules rules;
  std::uint32_t auto_sync_hours = 12;  // 0: only on request
  bool auto_queue = true;              // queue the images of new cards after a sync
  bool remember = true;                // keep passwords in the credential store
  bool paused = false;                 // image downloads paused
  std::optional<std::filesystem::path> images_dir;  // none: the default cards folder
  bool auto_download = false;          // JSON key "auto": keep refilling the image queue
  bool keep_awake = true;              // keep the computer awake while downloading
  Filter filter;
  std::string language;                // "" automatic, else "it", "en" or "es"

  friend bool operator==(const Settings&, const Settings&) = default;
};

// What the image pacing remembers between runs: tempi.json.
struct Pacer {
  std::optional<Instant> last;        // the last image request
  std::vector<Instant> log;           // image requests of the last 24 hours, oldest first
  std::optional<Instant> slow_until;  // end of the slower pace after an overload notice
  std::optional<Instant> hold_until;  // no image request before this instant
  std::uint32_t errors = 0;           // image requests that failed in a row

  friend bool operator==(const Pacer&, const Pacer&) = default;
};

// The pace rules brought into their ranges: gap 11..60 s, batch 20..300, every 1..24 h,
// hours modulo 24.
Rules clamp_rules(Rules r) noexcept;

// A diagnostic text naming every field of the filter with its value; any change of any field
// changes it, so it can key caches built from the filter.
std::string filter_text(const Filter& f);

// Name of a status as written in the archive.
const char* status_name(Status s) noexcept;

}  // namespace quiravel
