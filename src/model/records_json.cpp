#include "model/records_json.hpp"

#include <simdjson.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "model/json_writer.hpp"
#include "model/paths.hpp"
#include "model/text.hpp"

namespace quiravel {

namespace {

// --- writing -----------------------------------------------------------------------------

// The archive is written as ready literals (keys with their quotes, colons and commas) and
// values put in directly: the archive is the program's largest file. A record whose texts are
// not long is written into room reserved once for its worst case, without a check per value.

// Writes through a raw pointer into room reserved beforehand; the same calls as JsonOut's.
struct Unchecked {
  char* p;
  char* room(std::size_t) const noexcept { return p; }
  void commit(char* end) noexcept { p = end; }
  void literal(std::string_view s) noexcept {
    std::memcpy(p, s.data(), s.size());
    p += s.size();
  }
  void push(char c) noexcept { *p++ = c; }
  void string(std::string_view s) noexcept {
    *p = '"';
    p = JsonOut::put_text(p + 1, s);
    *p++ = '"';
  }
};

// Texts of at most this many bytes in all let a record be written unchecked.
constexpr std::size_t unchecked_text_bytes = 16384;
// What a record needs beyond the worst case of its texts: keys, literals and times.
constexpr std::size_t record_frame_bytes = 1024;

template <class Out>
void put_when(Out& o, std::string_view before, DateTime t) {
  char* p = o.room(before.size() + max_time_text + 1);
  std::memcpy(p, before.data(), before.size());
  p = write_date_time(p + before.size(), t);
  *p++ = '"';
  o.commit(p);
}

template <class Out>
void put_instant(Out& o, Instant t) {
  char* p = o.room(max_time_text + 2);
  *p++ = '"';
  p = write_instant(p, t);
  *p++ = '"';
  o.commit(p);
}

template <class Out>
void put_opt_instant(Out& o, const std::optional<Instant>& t) {
  if (t) put_instant(o, *t);
  else o.literal("null");
}

template <class Out>
void put_opt_text(Out& o, const std::optional<std::string>& s) {
  if (s) o.string(*s);
  else o.literal("null");
}

// The texts of a contact after its time, with the literal before each.
constexpr std::pair<std::string_view, std::string Qso::*> qso_texts[] = {
    {R"(,"band":)", &Qso::band},         {R"(,"mode":)", &Qso::mode},
    {R"(,"submode":)", &Qso::submode},   {R"(,"prop_mode":)", &Qso::prop_mode},
    {R"(,"sat_name":)", &Qso::sat_name}, {R"(,"rst_sent":)", &Qso::rst_sent},
    {R"(,"rst_rcvd":)", &Qso::rst_rcvd}, {R"(,"msg":)", &Qso::msg},
    {R"(,"grid":)", &Qso::grid},         {R"(,"country":)", &Qso::country},
};

std::size_t text_bytes(const Qso& q) noexcept {
  std::size_t n = q.call.size();
  for (const auto& [key, text] : qso_texts) n += (q.*text).size();
  return n;
}

std::size_t text_bytes(const Card& c) noexcept {
  return text_bytes(c.qso) + c.note.size() + (c.image ? c.image->size() : 0) +
         (c.image_error ? c.image_error->size() : 0);
}

std::size_t text_bytes(const LogEntry& e) noexcept { return text_bytes(e.qso); }

template <class Out>
void put_qso(Out& o, const Qso& q) {
  o.literal(R"({"call":)");
  o.string(q.call);
  put_when(o, R"(,"when":")", q.when);
  for (const auto& [key, text] : qso_texts) {
    o.literal(key);
    o.string(q.*text);
  }
  o.push('}');
}

template <class Out>
void put_record(Out& o, const Card& c) {
  o.literal(R"({"qso":)");
  put_qso(o, c.qso);
  o.literal(c.swl ? std::string_view(R"(,"swl":true)") : std::string_view(R"(,"swl":false)"));
  o.literal(c.ag ? std::string_view(R"(,"ag":true)") : std::string_view(R"(,"ag":false)"));
  if (c.received) {
    char* p = o.room(max_time_text + 16);
    std::memcpy(p, R"(,"received":")", 13);
    p = write_date(p + 13, *c.received);
    *p++ = '"';
    o.commit(p);
  } else {
    o.literal(R"(,"received":null)");
  }
  o.literal(R"(,"confirm":")");
  o.literal(status_name(c.confirm));
  o.literal(c.ignored ? std::string_view(R"(","ignored":true,"sent_at":)")
                      : std::string_view(R"(","ignored":false,"sent_at":)"));
  put_opt_instant(o, c.sent_at);
  o.literal(R"(,"note":)");
  o.string(c.note);
  o.literal(R"(,"image":)");
  put_opt_text(o, c.image);
  o.literal(R"(,"image_error":)");
  put_opt_text(o, c.image_error);
  o.literal(c.alt_mode ? std::string_view(R"(,"alt_mode":true})") : std::string_view(R"(,"alt_mode":false})"));
}

template <class Out>
void put_record(Out& o, const LogEntry& e) {
  o.literal(R"({"qso":)");
  put_qso(o, e.qso);
  o.literal(e.in_outbox ? std::string_view(R"(,"in_outbox":true})") : std::string_view(R"(,"in_outbox":false})"));
}

// One card or log entry, unchecked when its texts are not long.
template <class Record>
void put_item(JsonOut& o, const Record& r) {
  const std::size_t text = text_bytes(r);
  if (text <= unchecked_text_bytes) {
    Unchecked raw{o.room(JsonOut::string_room(text) + record_frame_bytes)};
    put_record(raw, r);
    o.commit(raw.p);
  } else {
    put_record(o, r);
  }
}

// --- the other files, through the general writer ---

void write_instant(JsonWriter& w, Instant t) {
  std::string s;
  s.reserve(32);
  append_instant(s, t);
  w.string(s);
}

void write_opt_instant(JsonWriter& w, const std::optional<Instant>& t) {
  if (t) write_instant(w, *t);
  else w.null();
}

void write_set(JsonWriter& w, const std::set<std::string>& set) {
  w.begin_array();
  for (const auto& s : set) w.string(s);  // std::set orders by bytes already
  w.end_array();
}

// --- reading -----------------------------------------------------------------------------

// The files are read with simdjson's On-Demand API: one pass over the structural index of the
// text, straight into the records, with no tree of the whole text and no copy of its strings
// beyond the records' own. On-Demand checks only what is read, so every value is read or walked
// through in full: what is no field of a record is still checked as strictly as a full parse
// checks it (numbers, escapes, atoms, nesting), and a key met twice in a record is caught by
// the record's own set of fields seen.

namespace od = simdjson::ondemand;
using simdjson::SUCCESS;

// Nesting as deep as this fails. Counted as simdjson's full parse counts it (the limit the
// files always had): containers with at least one element, the outermost one included.
constexpr int max_depth = 128;

// The depth of a container that has an element, inside one at `depth`; false past the limit.
bool deeper(int& depth) noexcept { return ++depth < max_depth; }

constexpr bool is_json_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text of a string value with its escapes resolved; false when `v` is no string or holds a
// bad escape. A text without escapes is taken from the input as it stands: the whole input was
// checked for valid UTF-8 and raw control characters before any value is read.
bool text_of(od::value& v, std::string_view& out) {
  std::string_view token = v.raw_json_token();  // up to the next token, spaces included
  while (!token.empty() && is_json_space(token.back())) token.remove_suffix(1);
  if (token.size() < 2 || token.front() != '"') return false;
  const std::string_view inner = token.substr(1, token.size() - 2);
  if (std::memchr(inner.data(), '\\', inner.size()) == nullptr) {
    od::raw_json_string raw;
    if (v.get_raw_json_string().get(raw) != SUCCESS) return false;
    out = inner;
    return true;
  }
  return v.get_string().get(out) == SUCCESS;
}

// The key of a field, resolved like a text.
bool key_of(od::field& f, std::string_view& out) {
  const char* start = f.key().raw();  // just past the opening quote
  const char* p = start;
  while (*p != '"' && *p != '\\') ++p;  // the text ends in a quote: the scan stops there
  if (*p == '"') {
    out = std::string_view(start, static_cast<std::size_t>(p - start));
    return true;
  }
  return f.unescaped_key().get(out) == SUCCESS;
}

// Calls `each(item, depth)` for every item of `container` (an object's members as od::field, an
// array's elements as od::value), `depth` being the container's own once it has an item. False
// as soon as an item is bad, the nesting too deep or `each` false.
template <class Item, class Container, class Each>
bool each_item(Container container, int depth, Each&& each) {
  bool counted = false;
  for (auto entry : container) {
    if (!std::exchange(counted, true) && !deeper(depth)) return false;
    Item item;
    if (std::move(entry).get(item) != SUCCESS || !each(item, depth)) return false;
  }
  return true;
}

// Walks through a value that no record field takes, checking it; `depth` is its container's.
bool walk(od::value v, int depth) {
  od::json_type type;
  if (v.type().get(type) != SUCCESS) return false;
  switch (type) {
    case od::json_type::object: {
      od::object obj;
      return v.get_object().get(obj) == SUCCESS && each_item<od::field>(obj, depth, [](od::field& f, int d) {
               std::string_view key;
               return key_of(f, key) && walk(f.value(), d);
             });
    }
    case od::json_type::array: {
      od::array arr;
      return v.get_array().get(arr) == SUCCESS &&
             each_item<od::value>(arr, depth, [](od::value& element, int d) { return walk(element, d); });
    }
    case od::json_type::string: {
      std::string_view text;
      return text_of(v, text);
    }
    case od::json_type::number: {
      od::number n;
      return v.get_number().get(n) == SUCCESS;
    }
    case od::json_type::boolean: {
      bool b = false;
      return v.get_bool().get(b) == SUCCESS;
    }
    case od::json_type::null: {
      bool null = false;
      return v.is_null().get(null) == SUCCESS && null;
    }
  }
  return false;
}

bool read(od::value v, std::string& out, int /*depth*/) {
  std::string_view text;
  if (!text_of(v, text)) return false;
  out.assign(text);
  return true;
}

bool read(od::value v, bool& out, int /*depth*/) { return v.get_bool().get(out) == SUCCESS; }

// A non-negative JSON integer that fits `U`; never a fraction, an exponent or a boolean.
template <class U>
bool read_uint(od::value v, U& out, int /*depth*/) {
  od::number n;
  if (v.get_number().get(n) != SUCCESS) return false;
  std::uint64_t value = 0;
  switch (n.get_number_type()) {
    case od::number_type::signed_integer:
      if (n.get_int64() < 0) return false;
      value = static_cast<std::uint64_t>(n.get_int64());
      break;
    case od::number_type::unsigned_integer:
      value = n.get_uint64();
      break;
    default:
      return false;
  }
  if (value > std::numeric_limits<U>::max()) return false;
  out = static_cast<U>(value);
  return true;
}

// A string in the text form that `parse` reads.
template <class T>
bool read_text_form(od::value v, T& out, std::optional<T> (*parse)(std::string_view) noexcept) {
  std::string_view text;
  if (!text_of(v, text)) return false;
  const std::optional<T> parsed = parse(text);
  if (!parsed) return false;
  out = *parsed;
  return true;
}

bool read(od::value v, Instant& out, int /*depth*/) { return read_text_form(v, out, parse_instant); }
bool read(od::value v, DateTime& out, int /*depth*/) { return read_text_form(v, out, parse_date_time); }
bool read(od::value v, Date& out, int /*depth*/) { return read_text_form(v, out, parse_date); }

bool read(od::value v, Status& out, int /*depth*/) {
  std::string_view text;
  if (!text_of(v, text)) return false;
  for (const Status s : {Status::Unknown, Status::Unconfirmed, Status::Confirmed, Status::Gone}) {
    if (text == status_name(s)) {
      out = s;
      return true;
    }
  }
  return false;
}

template <class T>
bool read(od::value v, std::optional<T>& out, int depth) {
  bool null = false;
  if (v.is_null().get(null) != SUCCESS) return false;
  if (null) {
    out.reset();
    return true;
  }
  T value{};
  if (!read(v, value, depth)) return false;
  out = std::move(value);
  return true;
}

template <class T, class Container>
bool read_list(od::value v, Container& out, int depth, bool (*read_item)(od::value, T&, int)) {
  od::array arr;
  if (v.get_array().get(arr) != SUCCESS) return false;
  out.clear();
  // Read in place: a failure fails the whole document, so a half-read element never stays.
  return each_item<od::value>(arr, depth,
                              [&](od::value& element, int d) { return read_item(element, out.emplace_back(), d); });
}

bool read(od::value v, std::set<std::string>& out, int depth) {
  od::array arr;
  if (v.get_array().get(arr) != SUCCESS) return false;
  out.clear();
  return each_item<od::value>(arr, depth, [&](od::value& element, int) {
    std::string_view text;
    if (!text_of(element, text)) return false;
    out.emplace(text);
    return true;
  });
}

// The field names of a record, each with the quote that ends it in the text, so a key is told
// by one comparison of the bytes where it stands.
template <std::size_t N>
struct FieldNames {
  std::array<std::string_view, N> quoted;
  std::array<std::string_view, N> names;

  explicit consteval FieldNames(const std::array<std::string_view, N>& quoted_names) : quoted(quoted_names) {
    for (std::size_t i = 0; i < N; ++i) names[i] = quoted[i].substr(0, quoted[i].size() - 1);
  }
  // Whether the key whose text begins at `raw` (just past its opening quote) is field i.
  bool at(const char* raw, std::size_t i) const noexcept {
    return std::memcmp(raw, quoted[i].data(), quoted[i].size()) == 0;
  }
};

// Reads the members of a record's object. `field(i, value, depth)` reads field i. A key met
// twice fails; a key that names no field is walked through. Keys normally come in declaration
// order, so the next expected name is tried first, on the bytes of the text where it stands
// (the text is followed by enough padding for the longest name).
template <std::size_t N, class F>
bool read_record(od::object obj, int depth, const FieldNames<N>& fields, F&& field) {
  static_assert(N <= 64);
  std::uint64_t seen = 0;
  std::size_t expect = 0;
  return each_item<od::field>(obj, depth, [&](od::field& f, int d) {
    std::size_t idx = N;
    if (expect < N && fields.at(f.key().raw(), expect)) {
      idx = expect;
    } else {
      std::string_view k;
      if (!key_of(f, k)) return false;
      for (std::size_t i = 0; i < N; ++i) {
        if (fields.names[i] == k) {
          idx = i;
          break;
        }
      }
    }
    if (idx == N) return walk(f.value(), d);  // not a field of this record
    const std::uint64_t bit = std::uint64_t{1} << idx;
    if (seen & bit) return false;
    seen |= bit;
    if (!field(idx, f.value(), d)) return false;
    expect = idx + 1;
    return true;
  });
}

template <std::size_t N, class F>
bool read_record(od::value v, int depth, const FieldNames<N>& fields, F&& field) {
  od::object obj;
  return v.get_object().get(obj) == SUCCESS && read_record(obj, depth, fields, std::forward<F>(field));
}

constexpr FieldNames<12> qso_fields{std::array<std::string_view, 12>{
    "call\"", "when\"", "band\"", "mode\"", "submode\"", "prop_mode\"", "sat_name\"", "rst_sent\"",
    "rst_rcvd\"", "msg\"", "grid\"", "country\""}};

template <class Source>
bool read_qso(Source&& src, Qso& q, int depth) {
  return read_record(std::forward<Source>(src), depth, qso_fields, [&q](std::size_t i, od::value v, int d) {
    switch (i) {
      case 0: return read(v, q.call, d);
      case 1: return read(v, q.when, d);
      case 2: return read(v, q.band, d);
      case 3: return read(v, q.mode, d);
      case 4: return read(v, q.submode, d);
      case 5: return read(v, q.prop_mode, d);
      case 6: return read(v, q.sat_name, d);
      case 7: return read(v, q.rst_sent, d);
      case 8: return read(v, q.rst_rcvd, d);
      case 9: return read(v, q.msg, d);
      case 10: return read(v, q.grid, d);
      default: return read(v, q.country, d);
    }
  });
}

constexpr FieldNames<11> card_fields{std::array<std::string_view, 11>{
    "qso\"", "swl\"", "ag\"", "received\"", "confirm\"", "ignored\"", "sent_at\"", "note\"", "image\"",
    "image_error\"", "alt_mode\""}};

bool read_card(od::value v, Card& c, int depth) {
  return read_record(v, depth, card_fields, [&c](std::size_t i, od::value f, int d) {
    switch (i) {
      case 0: return read_qso(f, c.qso, d);
      case 1: return read(f, c.swl, d);
      case 2: return read(f, c.ag, d);
      case 3: return read(f, c.received, d);
      case 4: return read(f, c.confirm, d);
      case 5: return read(f, c.ignored, d);
      case 6: return read(f, c.sent_at, d);
      case 7: return read(f, c.note, d);
      case 8: return read(f, c.image, d);
      case 9: return read(f, c.image_error, d);
      default: return read(f, c.alt_mode, d);
    }
  });
}

constexpr FieldNames<2> log_entry_fields{std::array<std::string_view, 2>{"qso\"", "in_outbox\""}};

bool read_log_entry(od::value v, LogEntry& l, int depth) {
  return read_record(v, depth, log_entry_fields, [&l](std::size_t i, od::value f, int d) {
    return i == 0 ? read_qso(f, l.qso, d) : read(f, l.in_outbox, d);
  });
}

bool read_text_item(od::value v, std::string& s, int depth) { return read(v, s, depth); }
bool read_instant_item(od::value v, Instant& t, int depth) { return read(v, t, depth); }

constexpr FieldNames<5> account_data_fields{std::array<std::string_view, 5>{
    "cards\"", "log\"", "queue\"", "last_sync\"", "last_outbox\""}};

bool read_root(od::object root, AccountData& d) {
  return read_record(root, 0, account_data_fields, [&d](std::size_t i, od::value v, int depth) {
    switch (i) {
      case 0: return read_list<Card>(v, d.cards, depth, read_card);
      case 1: return read_list<LogEntry>(v, d.log, depth, read_log_entry);
      case 2: return read_list<std::string>(v, d.queue, depth, read_text_item);
      case 3: return read(v, d.last_sync, depth);
      default: return read(v, d.last_outbox, depth);
    }
  });
}

constexpr FieldNames<2> account_fields{std::array<std::string_view, 2>{"call\"", "nick\""}};

bool read_account(od::value v, Account& a, int depth) {
  return read_record(v, depth, account_fields, [&a](std::size_t i, od::value f, int d) {
    return i == 0 ? read(f, a.call, d) : read(f, a.nick, d);
  });
}

constexpr FieldNames<6> rules_fields{std::array<std::string_view, 6>{
    "gap_secs\"", "batch\"", "every_hours\"", "use_window\"", "from\"", "to\""}};

bool read(od::value v, Rules& r, int depth) {
  return read_record(v, depth, rules_fields, [&r](std::size_t i, od::value f, int d) {
    switch (i) {
      case 0: return read_uint(f, r.gap_secs, d);
      case 1: return read_uint(f, r.batch, d);
      case 2: return read_uint(f, r.every_hours, d);
      case 3: return read(f, r.use_window, d);
      case 4: return read_uint(f, r.from, d);
      default: return read_uint(f, r.to, d);
    }
  });
}

constexpr FieldNames<7> filter_fields{std::array<std::string_view, 7>{
    "bands\"", "modes\"", "countries\"", "sat_only\"", "status\"", "oldest_first\"", "swl\""}};

bool read(od::value v, Filter& flt, int depth) {
  return read_record(v, depth, filter_fields, [&flt](std::size_t i, od::value f, int d) {
    switch (i) {
      case 0: return read(f, flt.bands, d);
      case 1: return read(f, flt.modes, d);
      case 2: return read(f, flt.countries, d);
      case 3: return read(f, flt.sat_only, d);
      case 4: return read_uint(f, flt.status, d);
      case 5: return read(f, flt.oldest_first, d);
      default: return read_uint(f, flt.swl, d);
    }
  });
}

bool read_path(od::value v, std::optional<std::filesystem::path>& out, int depth) {
  std::optional<std::string> text;
  if (!read(v, text, depth)) return false;
  if (text) out = path_from_utf8(*text);
  else out.reset();
  return true;
}

constexpr FieldNames<12> settings_fields{std::array<std::string_view, 12>{
    "accounts\"", "active\"", "rules\"", "auto_sync_hours\"", "auto_queue\"", "remember\"", "paused\"",
    "images_dir\"", "auto\"", "keep_awake\"", "filter\"", "language\""}};

bool read_root(od::object root, Settings& s) {
  return read_record(root, 0, settings_fields, [&s](std::size_t i, od::value v, int d) {
    switch (i) {
      case 0: return read_list<Account>(v, s.accounts, d, read_account);
      case 1: return read_uint(v, s.active, d);
      case 2: return read(v, s.rules, d);
      case 3: return read_uint(v, s.auto_sync_hours, d);
      case 4: return read(v, s.auto_queue, d);
      case 5: return read(v, s.remember, d);
      case 6: return read(v, s.paused, d);
      case 7: return read_path(v, s.images_dir, d);
      case 8: return read(v, s.auto_download, d);
      case 9: return read(v, s.keep_awake, d);
      case 10: return read(v, s.filter, d);
      default: return read(v, s.language, d);
    }
  });
}

constexpr FieldNames<5> pacer_fields{std::array<std::string_view, 5>{
    "last\"", "log\"", "slow_until\"", "hold_until\"", "errors\""}};

bool read_root(od::object root, Pacer& p) {
  return read_record(root, 0, pacer_fields, [&p](std::size_t i, od::value v, int d) {
    switch (i) {
      case 0: return read(v, p.last, d);
      case 1: return read_list<Instant>(v, p.log, d, read_instant_item);
      case 2: return read(v, p.slow_until, d);
      case 3: return read(v, p.hold_until, d);
      default: return read_uint(v, p.errors, d);
    }
  });
}

// Reads one whole JSON text (RFC 8259, UTF-8, no byte-order mark, nothing after the value) as
// `T`. `capacity` bytes are readable at `data`, at least json_padding past the text. Memory
// that runs out, or a text too long for the parser, is told apart from a text that is bad.
template <class T>
expected<T, JsonError> read_document(const char* data, std::size_t size, std::size_t capacity) noexcept {
  constexpr JsonError out_of_memory{"out of memory", true};
  try {
    od::parser parser;
    od::document doc;
    if (const auto err = parser.iterate(data, size, capacity).get(doc); err != SUCCESS) {
      if (err == simdjson::MEMALLOC || err == simdjson::CAPACITY) return unexpected(out_of_memory);
      return unexpected(JsonError{simdjson::error_message(err)});
    }
    // The root is taken as the document's own object: only that checks that the text ends in
    // its closing brace, so no read runs past the end of the text.
    od::object root;
    T value{};
    if (doc.get_object().get(root) != SUCCESS || !read_root(root, value)) {
      return unexpected(JsonError{"bad JSON, a value of the wrong kind, a repeated key or a bad date"});
    }
    const char* rest = nullptr;
    if (doc.current_location().get(rest) == SUCCESS) return unexpected(JsonError{"text after the value"});
    return value;
  } catch (const std::bad_alloc&) {
    return unexpected(out_of_memory);
  }
}

// The same for bytes with no room after them: copied into a padded buffer first.
template <class T>
expected<T, JsonError> read_document(std::string_view bytes) noexcept {
  std::string padded;
  try {
    padded.reserve(bytes.size() + simdjson::SIMDJSON_PADDING);
  } catch (const std::bad_alloc&) {
    return unexpected(JsonError{"out of memory", true});
  }
  padded.assign(bytes);
  return read_document<T>(padded.data(), padded.size(), padded.capacity());
}

}  // namespace

const std::size_t json_padding = simdjson::SIMDJSON_PADDING;

namespace {

// The archive's text into `o`; `after_item()` is called after every card, log entry and queued
// key and returns false to stop early (false is then returned).
template <class AfterItem>
bool write_account_data(JsonOut& o, const AccountData& d, AfterItem&& after_item) {
  o.literal(R"({"cards":[)");
  bool first = true;
  for (const Card& c : d.cards) {
    if (!std::exchange(first, false)) o.push(',');
    put_item(o, c);
    if (!after_item()) return false;
  }
  o.literal(R"(],"log":[)");
  first = true;
  for (const LogEntry& e : d.log) {
    if (!std::exchange(first, false)) o.push(',');
    put_item(o, e);
    if (!after_item()) return false;
  }
  o.literal(R"(],"queue":[)");
  first = true;
  for (const std::string& k : d.queue) {
    if (!std::exchange(first, false)) o.push(',');
    o.string(k);
    if (!after_item()) return false;
  }
  o.literal(R"(],"last_sync":)");
  put_opt_instant(o, d.last_sync);
  o.literal(R"(,"last_outbox":)");
  put_opt_instant(o, d.last_outbox);
  o.push('}');
  return true;
}

constexpr std::size_t archive_piece_bytes = std::size_t{1} << 20;

}  // namespace

std::string account_data_to_json(const AccountData& d) {
  JsonOut o(64 + d.cards.size() * 420 + d.log.size() * 260 + d.queue.size() * 40);
  write_account_data(o, d, [] { return true; });
  return o.take();
}

bool write_account_data_json(const AccountData& d, const std::function<bool(std::string_view)>& put) {
  // A little room beyond the piece for the record that crosses it.
  JsonOut o(archive_piece_bytes + archive_piece_bytes / 8);
  const auto hand_out = [&] {
    const bool ok = put(o.text());
    o.clear();
    return ok;
  };
  const bool written = write_account_data(o, d, [&] { return o.size() < archive_piece_bytes || hand_out(); });
  return written && hand_out();
}

expected<AccountData, JsonError> account_data_from_json(std::string_view bytes) {
  return read_document<AccountData>(bytes);
}

expected<AccountData, JsonError> account_data_from_json(const std::string& bytes) {
  if (bytes.capacity() - bytes.size() < json_padding) return read_document<AccountData>(std::string_view(bytes));
  return read_document<AccountData>(bytes.data(), bytes.size(), bytes.capacity());
}

std::optional<std::string> settings_to_json(const Settings& s) {
  JsonWriter w(true, 1024);
  w.begin_object();
  w.key("accounts");
  w.begin_array();
  for (const Account& a : s.accounts) {
    w.begin_object();
    w.key("call"), w.string(a.call);
    w.key("nick"), w.string(a.nick);
    w.end_object();
  }
  w.end_array();
  w.key("active"), w.uinteger(s.active);
  w.key("rules");
  w.begin_object();
  w.key("gap_secs"), w.uinteger(s.rules.gap_secs);
  w.key("batch"), w.uinteger(s.rules.batch);
  w.key("every_hours"), w.uinteger(s.rules.every_hours);
  w.key("use_window"), w.boolean(s.rules.use_window);
  w.key("from"), w.uinteger(s.rules.from);
  w.key("to"), w.uinteger(s.rules.to);
  w.end_object();
  w.key("auto_sync_hours"), w.uinteger(s.auto_sync_hours);
  w.key("auto_queue"), w.boolean(s.auto_queue);
  w.key("remember"), w.boolean(s.remember);
  w.key("paused"), w.boolean(s.paused);
  w.key("images_dir");
  if (s.images_dir) {
    // A path without a Unicode text form cannot be stored faithfully: the save fails rather
    // than write a different folder.
    const auto text = utf8_of_path(*s.images_dir);
    if (!text) return std::nullopt;
    w.string(*text);
  } else {
    w.null();
  }
  w.key("auto"), w.boolean(s.auto_download);
  w.key("keep_awake"), w.boolean(s.keep_awake);
  w.key("filter");
  w.begin_object();
  w.key("bands"), write_set(w, s.filter.bands);
  w.key("modes"), write_set(w, s.filter.modes);
  w.key("countries"), write_set(w, s.filter.countries);
  w.key("sat_only"), w.boolean(s.filter.sat_only);
  w.key("status"), w.uinteger(s.filter.status);
  w.key("oldest_first"), w.boolean(s.filter.oldest_first);
  w.key("swl"), w.uinteger(s.filter.swl);
  w.end_object();
  w.key("language"), w.string(s.language);
  w.end_object();
  return w.take();
}

expected<Settings, JsonError> settings_from_json(std::string_view bytes) {
  return read_document<Settings>(bytes);
}

std::string pacer_to_json(const Pacer& p) {
  JsonWriter w(false, 128 + p.log.size() * 34);
  w.begin_object();
  w.key("last"), write_opt_instant(w, p.last);
  w.key("log");
  w.begin_array();
  for (const Instant& t : p.log) write_instant(w, t);
  w.end_array();
  w.key("slow_until"), write_opt_instant(w, p.slow_until);
  w.key("hold_until"), write_opt_instant(w, p.hold_until);
  w.key("errors"), w.uinteger(p.errors);
  w.end_object();
  return w.take();
}

expected<Pacer, JsonError> pacer_from_json(std::string_view bytes) {
  return read_document<Pacer>(bytes);
}

}  // namespace quiravel
