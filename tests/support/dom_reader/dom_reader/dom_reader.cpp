/*
 * Turns JSON text into AccountData, Settings or Pacer values with simdjson's DOM parser. The three
 * public functions at the end go through read_document, which parses the whole text and then calls
 * the read overload for the root type. Record readers hand their field names and a switch to
 * read_record, which calls back with a field index, and nested records, lists and optionals
 * descend the same way. Each reader returns false on a mismatch, and that stops the walk up to
 * read_document, which then drops the partly filled value. The readers share no state beyond the
 * arguments they are given.
 */
#include "dom_reader/dom_reader.hpp"

#include <simdjson.h>

#include <array>
#include <cstdint>
#include <limits>
#include <new>

#include "model/paths.hpp"
#include "model/text.hpp"

namespace quiravel::oracle {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Nesting limit given to the parser, counted in arrays and objects open at once. It bounds the
// parse of the whole text, so it also covers values under keys that read_record skips.
constexpr std::size_t max_depth = 128;

// The view points into the parser's own storage, so the text is copied with assign to outlive the
// parser. A null or a number fails and leaves `out` as it was.
bool read(element e, std::string& out) {
  std::string_view sv;
  if (e.get_string().get(sv) != simdjson::SUCCESS) return false;
  out.assign(sv);
  return true;
}

bool read(element e, bool& out) { return e.get_bool().get(out) == simdjson::SUCCESS; }

// A non-negative JSON integer that fits `U`; never a fraction, exponent or boolean.
template <class U>
bool read_uint(element e, U& out) {
  std::uint64_t v = 0;
  // simdjson gives INT64 to integers that fit a signed 64-bit value and UINT64 to larger ones, so
  // both have to be handled. The type is checked before value_unsafe, which does no check itself.
  // 7 arrives as INT64 and passes, -1 fails on the sign, and 7.0 is a double and ends in the
  // default.
  switch (e.type()) {
    case element_type::INT64: {
      const std::int64_t s = e.get_int64().value_unsafe();
      if (s < 0) return false;
      v = static_cast<std::uint64_t>(s);
      break;
    }
    case element_type::UINT64:
      v = e.get_uint64().value_unsafe();
      break;
    default:
      return false;
  }
  // Tested before the cast, which would otherwise wrap: for an 8-bit U, 255 passes and 256 fails
  // instead of becoming 0.
  if (v > std::numeric_limits<U>::max()) return false;
  out = static_cast<U>(v);
  return true;
}

// A string in the text form that `parse` reads.
template <class T>
bool read_text_form(element e, T& out, std::optional<T> (*parse)(std::string_view) noexcept) {
  std::string_view sv;
  if (e.get_string().get(sv) != simdjson::SUCCESS) return false;
  const std::optional<T> v = parse(sv);
  if (!v) return false;
  out = *v;
  return true;
}

bool read(element e, Instant& out) { return read_text_form(e, out, parse_instant); }
bool read(element e, DateTime& out) { return read_text_form(e, out, parse_date_time); }
bool read(element e, Date& out) { return read_text_form(e, out, parse_date); }

bool read(element e, Status& out) {
  std::string_view sv;
  if (e.get_string().get(sv) != simdjson::SUCCESS) return false;
  // Spellings come from status_name, so the reader follows any change made there. A new Status
  // must be added to this list, or its name is refused.
  for (const Status s : {Status::Unknown, Status::Unconfirmed, Status::Confirmed, Status::Gone}) {
    if (sv == status_name(s)) {
      out = s;
      return true;
    }
  }
  return false;
}

// Null empties the optional; any other value must be readable as T, and `out` is replaced only
// once that worked. The reader for T has to be declared above this template, because the lookup of
// `read` does not find later ones in this namespace.
template <class T>
bool read(element e, std::optional<T>& out) {
  if (e.is_null()) {
    out.reset();
    return true;
  }
  T v{};
  if (!read(e, v)) return false;
  out = std::move(v);
  return true;
}

// Equal strings in the array merge into one entry without an error, unlike repeated object keys.
// The old content is cleared first, so a failure midway leaves a partial set.
bool read(element e, std::set<std::string>& out) {
  simdjson::dom::array arr;
  if (e.get_array().get(arr) != simdjson::SUCCESS) return false;
  out.clear();
  for (element item : arr) {
    std::string_view sv;
    if (item.get_string().get(sv) != simdjson::SUCCESS) return false;
    out.emplace(sv);
  }
  return true;
}

template <class T, class Container>
bool read_list(element e, Container& out, bool (*read_item)(element, T&)) {
  simdjson::dom::array arr;
  if (e.get_array().get(arr) != simdjson::SUCCESS) return false;
  out.clear();
  // Containers without reserve, such as std::deque, skip this step. It only saves reallocations;
  // the elements are added by emplace_back either way.
  if constexpr (requires { out.reserve(std::size_t{}); }) out.reserve(arr.size());
  for (element item : arr) {
    // Read in place: a failure fails the whole document, so a half-read element never stays.
    if (!read_item(item, out.emplace_back())) return false;
  }
  return true;
}

// Walks the members of a record's object. `names` are the field names in declaration order;
// `field(i, value)` reads field i. A key met twice fails; a key that names no field is skipped.
// Keys normally come in declaration order, so the next expected name is tried first.
template <std::size_t N, class F>
bool read_record(element e, const std::array<std::string_view, N>& names, F&& field) {
  // `seen` keeps one bit per field in 64 bits, and a shift by 64 or more would be undefined.
  static_assert(N <= 64);
  simdjson::dom::object obj;
  if (e.get_object().get(obj) != simdjson::SUCCESS) return false;
  std::uint64_t seen = 0;
  std::size_t expect = 0;
  for (const auto member : obj) {
    const std::string_view k = member.key;
    std::size_t idx = N;
    if (expect < N && names[expect] == k) {
      idx = expect;
    } else {
      for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == k) {
          idx = i;
          break;
        }
      }
    }
    if (idx == N) continue;  // not a field of this record
    const std::uint64_t bit = std::uint64_t{1} << idx;
    // simdjson keeps both members when a key is repeated, so the repeat has to be caught here. It
    // fails even if the two values are equal. Fields whose key is absent are not reported and keep
    // the value they had before the call.
    if (seen & bit) return false;
    seen |= bit;
    if (!field(idx, member.value)) return false;
    // With qso_fields, "call" sets expect to 1. If "band" follows, it differs from "when", the
    // scan finds it at 2 and expect becomes 3. After "country" expect is 12, equal to N, and the
    // bound check above keeps names[expect] from being read. Skipped keys leave expect alone.
    expect = idx + 1;
  }
  return true;
}

// The position of a name here is the case number in the reader below, so both must change
// together. The last name falls to `default`: a name appended here needs the old default turned
// into a numbered case first. The other field tables follow the same rule.
constexpr std::array<std::string_view, 12> qso_fields{
    "call", "when", "band", "mode", "submode", "prop_mode", "sat_name", "rst_sent", "rst_rcvd", "msg", "grid", "country"};

// The member's type picks the overload, and so decides whether null is allowed: an optional member
// accepts it, a plain string or date fails the document.
bool read(element e, Qso& q) {
  return read_record(e, qso_fields, [&q](std::size_t i, element v) {
    switch (i) {
      case 0: return read(v, q.call);
      case 1: return read(v, q.when);
      case 2: return read(v, q.band);
      case 3: return read(v, q.mode);
      case 4: return read(v, q.submode);
      case 5: return read(v, q.prop_mode);
      case 6: return read(v, q.sat_name);
      case 7: return read(v, q.rst_sent);
      case 8: return read(v, q.rst_rcvd);
      case 9: return read(v, q.msg);
      case 10: return read(v, q.grid);
      default: return read(v, q.country);
    }
  });
}

constexpr std::array<std::string_view, 11> card_fields{
    "qso", "swl", "ag", "received", "confirm", "ignored", "sent_at", "note", "image", "image_error", "alt_mode"};

bool read_card(element e, Card& c) {
  return read_record(e, card_fields, [&c](std::size_t i, element v) {
    switch (i) {
      case 0: return read(v, c.qso);
      case 1: return read(v, c.swl);
      case 2: return read(v, c.ag);
      case 3: return read(v, c.received);
      case 4: return read(v, c.confirm);
      case 5: return read(v, c.ignored);
      case 6: return read(v, c.sent_at);
      case 7: return read(v, c.note);
      case 8: return read(v, c.image);
      case 9: return read(v, c.image_error);
      default: return read(v, c.alt_mode);
    }
  });
}

constexpr std::array<std::string_view, 2> log_entry_fields{"qso", "in_outbox"};

bool read_log_entry(element e, LogEntry& l) {
  return read_record(e, log_entry_fields, [&l](std::size_t i, element v) {
    return i == 0 ? read(v, l.qso) : read(v, l.in_outbox);
  });
}

// Gives read_list a function with exactly the signature it takes, for items that already have a
// read overload.
bool read_text_item(element e, std::string& s) { return read(e, s); }
bool read_instant_item(element e, Instant& t) { return read(e, t); }

constexpr std::array<std::string_view, 5> account_data_fields{"cards", "log", "queue", "last_sync", "last_outbox"};

bool read(element e, AccountData& d) {
  return read_record(e, account_data_fields, [&d](std::size_t i, element v) {
    switch (i) {
      case 0: return read_list<Card>(v, d.cards, read_card);
      case 1: return read_list<LogEntry>(v, d.log, read_log_entry);
      // The queue is read as a list, so its order and any repeated entries are kept.
      case 2: return read_list<std::string>(v, d.queue, read_text_item);
      case 3: return read(v, d.last_sync);
      default: return read(v, d.last_outbox);
    }
  });
}

constexpr std::array<std::string_view, 2> account_fields{"call", "nick"};

bool read_account(element e, Account& a) {
  return read_record(e, account_fields, [&a](std::size_t i, element v) {
    return i == 0 ? read(v, a.call) : read(v, a.nick);
  });
}

constexpr std::array<std::string_view, 6> rules_fields{"gap_secs", "batch", "every_hours", "use_window", "from", "to"};

// Numbers are checked against the range of their member's type; how `from` and `to` relate is not
// judged here.
bool read(element e, Rules& r) {
  return read_record(e, rules_fields, [&r](std::size_t i, element v) {
    switch (i) {
      case 0: return read_uint(v, r.gap_secs);
      case 1: return read_uint(v, r.batch);
      case 2: return read_uint(v, r.every_hours);
      case 3: return read(v, r.use_window);
      case 4: return read_uint(v, r.from);
      default: return read_uint(v, r.to);
    }
  });
}

constexpr std::array<std::string_view, 7> filter_fields{"bands", "modes", "countries", "sat_only", "status", "oldest_first", "swl"};

bool read(element e, Filter& f) {
  return read_record(e, filter_fields, [&f](std::size_t i, element v) {
    switch (i) {
      case 0: return read(v, f.bands);
      case 1: return read(v, f.modes);
      case 2: return read(v, f.countries);
      case 3: return read(v, f.sat_only);
      // The filter's status is a number in the JSON, while a card's `confirm` is a status name.
      case 4: return read_uint(v, f.status);
      case 5: return read(v, f.oldest_first);
      default: return read_uint(v, f.swl);
    }
  });
}

// Reads through an optional string so that null clears the path. The conversion is explicit
// because a path built from a plain narrow string on Windows would be taken in the ANSI code page.
bool read_path(element e, std::optional<std::filesystem::path>& out) {
  std::optional<std::string> text;
  if (!read(e, text)) return false;
  if (text) out = path_from_utf8(*text);
  else out.reset();
  return true;
}

constexpr std::array<std::string_view, 12> settings_fields{
    "accounts", "active", "rules", "auto_sync_hours", "auto_queue", "remember",
    "paused", "images_dir", "auto", "keep_awake", "filter", "language"};

bool read(element e, Settings& s) {
  return read_record(e, settings_fields, [&s](std::size_t i, element v) {
    switch (i) {
      case 0: return read_list<Account>(v, s.accounts, read_account);
      case 1: return read_uint(v, s.active);
      case 2: return read(v, s.rules);
      case 3: return read_uint(v, s.auto_sync_hours);
      case 4: return read(v, s.auto_queue);
      case 5: return read(v, s.remember);
      case 6: return read(v, s.paused);
      case 7: return read_path(v, s.images_dir);
      // The JSON key for this member is "auto".
      case 8: return read(v, s.auto_download);
      case 9: return read(v, s.keep_awake);
      case 10: return read(v, s.filter);
      default: return read(v, s.language);
    }
  });
}

constexpr std::array<std::string_view, 5> pacer_fields{"last", "log", "slow_until", "hold_until", "errors"};

bool read(element e, Pacer& p) {
  return read_record(e, pacer_fields, [&p](std::size_t i, element v) {
    switch (i) {
      case 0: return read(v, p.last);
      case 1: return read_list<Instant>(v, p.log, read_instant_item);
      case 2: return read(v, p.slow_until);
      case 3: return read(v, p.hold_until);
      default: return read_uint(v, p.errors);
    }
  });
}

// Parses one whole JSON text (RFC 8259, UTF-8, no byte-order mark, nothing after the value)
// and reads it as `T`.
template <class T>
expected<T, JsonError> read_document(std::string_view bytes, bool padded = false) noexcept {
  // The second member is true only for memory failures, which lets a caller tell them from a bad
  // document.
  constexpr JsonError out_of_memory{"out of memory", true};
  try {
    simdjson::dom::parser parser;
    if (parser.allocate(bytes.size(), max_depth) != simdjson::SUCCESS) return unexpected(out_of_memory);
    element root;
    // The third argument lets simdjson copy the text into a buffer with the spare bytes it may
    // read past the end. Passing `padded` as true skips the copy and promises that those bytes
    // already follow the text.
    if (const auto err = parser.parse(bytes.data(), bytes.size(), !padded).get(root); err != simdjson::SUCCESS) {
      if (err == simdjson::MEMALLOC) return unexpected(out_of_memory);
      return unexpected(JsonError{simdjson::error_message(err)});
    }
    T value{};
    // One message covers every reader's refusal, including a root that is not an object. An empty
    // object passes and gives a default T.
    if (!read(root, value)) return unexpected(JsonError{"value of the wrong kind, repeated key or bad date"});
    return value;
  } catch (const std::bad_alloc&) {
    return unexpected(out_of_memory);
  }
}

}  // namespace

expected<AccountData, JsonError> account_data_from_json(std::string_view bytes) {
  return read_document<AccountData>(bytes);
}

expected<Settings, JsonError> settings_from_json(std::string_view bytes) { return read_document<Settings>(bytes); }

expected<Pacer, JsonError> pacer_from_json(std::string_view bytes) { return read_document<Pacer>(bytes); }

}  // namespace quiravel::oracle
