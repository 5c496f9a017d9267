#include "adif/convert.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "adif/scanner.hpp"
#include "model/parallel.hpp"
#include "model/text.hpp"

namespace quiravel {

namespace {

// The record fields that fill a contact.
enum Field : unsigned {
  Call, QsoDate, TimeOn, Band, Freq, Mode, Submode, PropMode, SatName, RstSent, RstRcvd,
  QslMsg, QslMsgIntl, Grid, Country, CountryIntl, FieldCount
};

constexpr std::string_view field_names[FieldCount] = {
    "CALL", "QSO_DATE", "TIME_ON", "BAND", "FREQ", "MODE", "SUBMODE", "PROP_MODE", "SAT_NAME",
    "RST_SENT", "RST_RCVD", "QSLMSG", "QSLMSG_INTL", "GRIDSQUARE", "COUNTRY", "COUNTRY_INTL"};

// Looking up a field name: a record has some thirty names and most are not ours, so the
// look-up hashes two bytes and the length into a table where our sixteen names do not collide,
// then compares the name as two (possibly overlapping) machine words.
constexpr std::size_t name_slots = 32;

std::size_t name_slot(std::string_view name) noexcept {
  const auto second = static_cast<unsigned char>(name[1]);
  const auto last = static_cast<unsigned char>(name.back());
  return (second + last * 13u + name.size() * 5u) & (name_slots - 1);
}

struct NameWords {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
};

// Names of 4 to 12 bytes as two words: the first and last 4 bytes, or the first and last 8.
NameWords words_of(std::string_view name) noexcept {
  NameWords w;
  if (name.size() >= 8) {
    std::memcpy(&w.head, name.data(), 8);
    std::memcpy(&w.tail, name.data() + name.size() - 8, 8);
  } else {
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
    std::memcpy(&head, name.data(), 4);
    std::memcpy(&tail, name.data() + name.size() - 4, 4);
    w.head = head;
    w.tail = tail;
  }
  return w;
}

struct NameEntry {
  NameWords words;
  NameWords letters;  // bit 5 of each byte that holds a letter: where a lower-case form may differ
  std::size_t size = 0;
  Field field = FieldCount;
};

const std::array<NameEntry, name_slots> name_table = [] {
  std::array<NameEntry, name_slots> table{};
  for (unsigned f = 0; f < FieldCount; ++f) {
    const std::string_view name = field_names[f];
    std::string letters(name.size(), '\0');
    for (std::size_t k = 0; k < name.size(); ++k) letters[k] = name[k] >= 'A' && name[k] <= 'Z' ? 0x20 : 0;
    table[name_slot(name)] = NameEntry{words_of(name), words_of(letters), name.size(), static_cast<Field>(f)};
  }
  return table;
}();

// The field a name stands for, or FieldCount for a name the contact does not use.
Field classify(std::string_view name) noexcept {
  if (name.size() < 4 || name.size() > 12) return FieldCount;
  const NameEntry& e = name_table[name_slot(name)];
  if (e.size != name.size()) return FieldCount;
  const NameWords w = words_of(name);
  return (w.head == e.words.head && w.tail == e.words.tail) ? e.field : FieldCount;
}

// The same for a name as written, letters in any case: the name may differ from the field's
// only in bit 5 of its letters (which is all that tells "a" from "A"), and nowhere else.
Field classify_any_case(std::string_view name) noexcept {
  if (name.size() < 4 || name.size() > 12) return FieldCount;
  const auto second = static_cast<unsigned char>(name[1] & 0xDF);
  const auto last = static_cast<unsigned char>(name.back() & 0xDF);
  const NameEntry& e = name_table[(second + last * 13u + name.size() * 5u) & (name_slots - 1)];
  if (e.size != name.size()) return FieldCount;
  const NameWords w = words_of(name);
  const bool same = ((w.head ^ e.words.head) & ~e.letters.head) == 0 && ((w.tail ^ e.words.tail) & ~e.letters.tail) == 0;
  return same ? e.field : FieldCount;
}

using Values = std::string_view[FieldCount];

// One two-byte piece of TIME_ON: an unsigned decimal number that may begin with "+"; a piece
// that is missing or does not read counts as 0.
unsigned time_piece(std::string_view t, std::size_t at) noexcept {
  if (t.size() < at + 2) return 0;
  const char a = t[at];
  const char b = t[at + 1];
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (a == '+') return digit(b) ? static_cast<unsigned>(b - '0') : 0;
  if (digit(a) && digit(b)) return static_cast<unsigned>((a - '0') * 10 + (b - '0'));
  return 0;
}

std::string_view first_present(std::string_view preferred, std::string_view fallback) noexcept {
  return preferred.empty() ? fallback : preferred;
}

// Fills `q` (a default contact) from the values; false when they make no usable contact.
bool build_qso(const Values& v, Qso& q) {
  if (v[Call].empty()) return false;
  const std::optional<Date> date = parse_adif_date(v[QsoDate]);
  if (!date) return false;
  const unsigned hour = time_piece(v[TimeOn], 0);
  const unsigned minute = time_piece(v[TimeOn], 2);
  if (hour > 23 || minute > 59) return false;

  // `q` starts empty, so empty values need no assignment.
  const auto set = [](std::string& out, std::string_view value) {
    if (!value.empty()) out = value;
  };
  const auto set_upper = [](std::string& out, std::string_view value) {
    if (!value.empty()) {
      out = value;
      ascii_upper_in_place(out);
    }
  };
  set_upper(q.call, v[Call]);
  q.when = make_date_time(static_cast<int>(date->year()), static_cast<unsigned>(date->month()),
                          static_cast<unsigned>(date->day()), hour, minute);
  if (!v[Band].empty()) {
    q.band = v[Band];
    ascii_lower_in_place(q.band);
  } else {
    set(q.band, band_for_frequency(v[Freq]));
  }
  set_upper(q.mode, v[Mode]);
  set_upper(q.submode, v[Submode]);
  set_upper(q.prop_mode, v[PropMode]);
  set(q.sat_name, v[SatName]);
  set(q.rst_sent, v[RstSent]);
  set(q.rst_rcvd, v[RstRcvd]);
  set(q.msg, first_present(v[QslMsgIntl], v[QslMsg]));
  set(q.grid, v[Grid]);
  const std::string_view country = trim_unicode_space(first_present(v[CountryIntl], v[Country]));
  if (!country.empty()) q.country = country_title_case(country);
  return true;
}

std::optional<Qso> build_qso(const Values& v) {
  Qso q;
  if (!build_qso(v, q)) return std::nullopt;
  return q;
}

void gather(const AdifFields& record, Values& v) noexcept {
  for (const AdifField& field : record) {
    const Field f = classify(field.name);
    if (f != FieldCount) v[f] = field.value;  // a later field of the same name wins
  }
}

// The "<EOR" tags of `bytes` in any letter case: an upper bound of its records. Counted in
// blocks of at most 255 bytes with a one-byte counter, which the compiler vectorises.
std::size_t count_record_ends(std::string_view bytes) noexcept {
  if (bytes.size() < 4) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t last = bytes.size() - 3;
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < last) {
    const std::size_t stop = std::min(last, i + 255);
    unsigned char block = 0;
    for (; i < stop; ++i) {
      block = static_cast<unsigned char>(block + ((b[i] == '<') & ((b[i + 1] | 0x20) == 'e') &
                                                  ((b[i + 2] | 0x20) == 'o') & ((b[i + 3] | 0x20) == 'r')));
    }
    count += block;
  }
  return count;
}

// Room to reserve for the contacts of `bytes`, so that a large log is not copied as its list
// grows (which would briefly need twice the list's memory). The records of the first MiB
// scaled to the whole input, plus an eighth: counting a large input whole would add a sixth
// to the import's time, and an estimate that falls short only lets the list grow.
std::size_t expected_records(std::string_view bytes) noexcept {
  constexpr std::size_t sample = std::size_t{1} << 20;
  if (bytes.size() <= 2 * sample) return count_record_ends(bytes);
  const std::size_t in_sample = count_record_ends(bytes.substr(0, sample));
  if (in_sample == 0) return count_record_ends(bytes);
  const std::size_t scaled = static_cast<std::size_t>(static_cast<double>(in_sample) *
                                                      (static_cast<double>(bytes.size()) / static_cast<double>(sample)));
  return scaled + scaled / 8 + 16;
}

}  // namespace

std::optional<Qso> adif_record_to_qso(const AdifRecord& record) {
  Values v{};
  for (unsigned f = 0; f < FieldCount; ++f) {
    const auto it = record.find(field_names[f]);
    if (it != record.end()) v[f] = it->second;
  }
  return build_qso(v);
}

std::optional<Qso> adif_record_to_qso(const AdifFields& record) {
  Values v{};
  gather(record, v);
  return build_qso(v);
}

namespace {

// The scanner's sink for an import: it keeps the values of the fields a contact uses and skips
// every other field unread, so their names are neither upper-cased nor their values checked.
class QsoSink {
 public:
  explicit QsoSink(std::vector<Qso>& out) noexcept : out_(out) {}

  void field(std::string_view name, bool, std::string_view, std::string_view data, std::size_t readable) {
    const Field f = classify_any_case(name);
    if (f == FieldCount) {
      // A field a contact does not use still makes the record one that the reader hands over
      // (and that counts as read) when it has a value; asked only until the record has one.
      if (!has_value_) has_value_ = holds_value(data, readable);
      return;
    }
    if (adif_scan::is_ascii(data.data(), data.size(), readable) || is_valid_utf8(data)) {
      const std::string_view value = trim_unicode_space(data);
      if (!value.empty()) {
        v_[f] = value;  // an empty value is dropped: it hides no earlier one
        has_value_ = true;
      }
      return;
    }
    // Read as Latin-1. An earlier converted value of the field stays while its view is kept.
    std::string converted = latin1_to_string(data);
    const std::string_view trimmed = trim_unicode_space(converted);
    if (trimmed.empty()) return;
    has_value_ = true;
    const std::size_t from = static_cast<std::size_t>(trimmed.data() - converted.data());
    latin1_[f] = std::move(converted);
    v_[f] = std::string_view(latin1_[f]).substr(from, trimmed.size());
  }

  void end_record() {
    records_ += has_value_ ? 1u : 0u;
    // Built in place: a contact is some 400 bytes, and moving it costs as much as filling it.
    if (!build_qso(v_, out_.emplace_back())) out_.pop_back();
    end_header();
  }
  void end_header() noexcept {
    for (std::string_view& v : v_) v = {};
    has_value_ = false;
  }
  // Records read, usable or not: those with a field that has a value, as the reader hands over.
  std::size_t records() const noexcept { return records_; }

 private:
  std::vector<Qso>& out_;
  Values v_{};
  std::string latin1_[FieldCount];
  std::size_t records_ = 0;
  bool has_value_ = false;  // some field of the record so far has a value

  // Whether a field's data holds anything but white space, read as the reader reads it.
  static bool holds_value(std::string_view data, std::size_t readable) {
    if (adif_scan::is_ascii(data.data(), data.size(), readable) || is_valid_utf8(data)) {
      return !trim_unicode_space(data).empty();
    }
    return !trim_unicode_space(latin1_to_string(data)).empty();
  }
};

// Bytes of input for each thread of an import; a smaller input stays on the calling thread.
constexpr std::size_t bytes_per_stretch = std::size_t{4} << 20;
// An import, a one-off that runs without the shared lock, may use twice the threads of a
// rebuild: writing the contacts' fresh memory is much of its work, and more threads take it on.
constexpr std::size_t import_thread_scale = 2;

// Where the later stretches of a large input may begin: the "<" of the first "<EOR>" (any
// case) from each even split point on. Only a guess: the text may lie inside a field's data,
// which the scan of the stretch before finds out.
std::vector<std::size_t> stretch_syncs(std::string_view bytes, std::size_t parts) {
  std::vector<std::size_t> syncs;
  std::size_t at = 0;
  for (std::size_t k = 1; k < parts; ++k) {
    at = std::max(at, bytes.size() / parts * k);
    for (;; ++at) {
      const void* lt = at < bytes.size() ? std::memchr(bytes.data() + at, '<', bytes.size() - at) : nullptr;
      if (lt == nullptr) return syncs;
      at = static_cast<std::size_t>(static_cast<const char*>(lt) - bytes.data());
      if (bytes.size() - at >= 5 && (bytes[at + 1] | 0x20) == 'e' && (bytes[at + 2] | 0x20) == 'o' &&
          (bytes[at + 3] | 0x20) == 'r' && bytes[at + 4] == '>') {
        break;
      }
    }
    syncs.push_back(at);
    at += 5;
  }
  return syncs;
}

}  // namespace

QsoBatches read_adif_qso_batches(std::string_view bytes, std::size_t* records) {
  const std::size_t parts = range_count(bytes.size(), bytes_per_stretch, import_thread_scale);
  const std::vector<std::size_t> syncs = parts > 1 ? stretch_syncs(bytes, parts) : std::vector<std::size_t>{};
  const std::size_t count = syncs.size() + 1;

  // Each stretch is guessed to begin just after an <EOR>, and read on its own thread. The scan of
  // a stretch goes on until it reads an <EOR> exactly where a later stretch begins: that
  // stretch's contacts follow on. A stretch it passed by (the guess was wrong) is dropped, its
  // bytes having been read by the stretch before.
  std::vector<std::vector<Qso>> stretches(count);
  std::vector<std::size_t> read(count, 0);
  std::vector<std::size_t> next(count, count);
  for_each_range(count, 1, [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
      const std::size_t from = k == 0 ? 0 : syncs[k - 1] + 5;
      const std::size_t to = k + 1 < count ? syncs[k] : bytes.size();
      stretches[k].reserve(expected_records(bytes.substr(from, to - from)));
      QsoSink sink(stretches[k]);
      adif_scan::Scanner<QsoSink> scanner(bytes, sink);
      scanner.watch(syncs.data() + k, syncs.size() - k);
      next[k] = k + 1 + scanner.run_stretch(from);
      read[k] = sink.records();
    }
  }, import_thread_scale);
  QsoBatches batches;
  if (records != nullptr) *records = 0;
  for (std::size_t k = 0; k < count; k = next[k]) {
    if (records != nullptr) *records += read[k];
    if (!stretches[k].empty()) batches.push_back(std::move(stretches[k]));
  }
  return batches;
}

std::vector<Qso> read_adif_qsos(std::string_view bytes) {
  QsoBatches batches = read_adif_qso_batches(bytes);
  if (batches.size() == 1) return std::move(batches.front());
  return join_batches(std::move(batches));
}

std::vector<Qso> join_batches(QsoBatches batches) {
  std::size_t total = 0;
  for (const std::vector<Qso>& b : batches) total += b.size();
  std::vector<Qso> qsos;
  qsos.reserve(total);
  for (std::vector<Qso>& b : batches) {
    qsos.insert(qsos.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
    std::vector<Qso>().swap(b);  // let each batch go as soon as it is moved over
  }
  return qsos;
}

std::optional<Date> parse_adif_date(std::string_view text) {
  const std::string_view t = trim_unicode_space(text);
  if (t.size() != 8) return std::nullopt;
  unsigned digits[8];
  for (std::size_t k = 0; k < 8; ++k) {
    if (t[k] < '0' || t[k] > '9') return std::nullopt;
    digits[k] = static_cast<unsigned>(t[k] - '0');
  }
  const unsigned y = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const unsigned m = digits[4] * 10 + digits[5];
  const unsigned d = digits[6] * 10 + digits[7];
  if (!is_valid_date(y, m, d)) return std::nullopt;
  return Date{std::chrono::year{static_cast<int>(y)}, std::chrono::month{m}, std::chrono::day{d}};
}

}  // namespace quiravel
