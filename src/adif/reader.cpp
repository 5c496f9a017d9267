#include "adif/reader.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "adif/byte_scan.hpp"
#include "model/text.hpp"

namespace quiravel {

namespace {

using adif_scan::npos;

// Most bytes between "<" and ">" that a tag may span: the ">" lies at most this far after "<".
constexpr std::size_t max_tag_reach = 119;

// The length of a field tag: an optional "+" and at least one decimal digit, fitting 64 bits.
bool read_length(std::string_view text, std::uint64_t& out) noexcept {
  // The usual length: one or two plain digits.
  const auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
  if (text.size() == 1 && digit(text[0]) < 10) {
    out = digit(text[0]);
    return true;
  }
  if (text.size() == 2 && digit(text[0]) < 10 && digit(text[1]) < 10) {
    out = digit(text[0]) * 10 + digit(text[1]);
    return true;
  }
  text = trim_ascii_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  std::uint64_t v = 0;
  if (text.size() < 20) {  // at most 19 digits cannot overflow
    for (const char c : text) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<unsigned>(c - '0');
    }
    out = v;
    return true;
  }
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    if (__builtin_mul_overflow(v, 10u, &v) || __builtin_add_overflow(v, static_cast<unsigned>(c - '0'), &v)) {
      return false;
    }
  }
  out = v;
  return true;
}

bool ends_with_intl(std::string_view name) noexcept {
  return name.size() >= 5 && std::memcmp(name.data() + name.size() - 5, "_INTL", 5) == 0;
}

}  // namespace

std::string_view AdifFields::find(std::string_view name) const noexcept {
  for (std::size_t i = fields_.size(); i-- > 0;) {
    if (fields_[i].name == name) return fields_[i].value;
  }
  return {};
}

// The reader's state over one input: the record being gathered, whose fields are views of the
// input, and a scratch buffer for the few names and values that had to be converted.
class AdifScanner {
 public:
  AdifScanner(std::string_view in, AdifVisitor visit) : in_(in), visit_(visit) { record_.fields_.reserve(64); }

  void run() {
    const char* const base = in_.data();
    const std::size_t n = in_.size();
    std::size_t i = 0;
    while (i < n) {
      // Reading ahead by hand: measured a fifth faster than the hardware's own prefetching.
      if (n - i > 2048) __builtin_prefetch(base + i + 2048);
      adif_scan::TagShape shape;
      std::size_t near = 0;
      if (adif_scan::scan_near_tag(base + i, n - i, near, shape)) {
        i = tag(i + near, shape);
        continue;
      }
      const std::size_t p = next_lt(i);
      if (p == n) break;
      const std::size_t available = n - p - 1;
      if (!adif_scan::scan_tag(base + p + 1, std::min(max_tag_reach, available), available, shape)) {
        i = p + 1;
        continue;
      }
      i = tag(p, shape);
    }
  }

 private:
  // A converted name or value, kept in the scratch buffer (which may still move) until the
  // record is handed over.
  struct Converted {
    std::size_t field;
    bool is_name;
    std::size_t offset;
    std::size_t size;
  };

  // The position of the next "<" at or after i, or the input size. In a log the next tag
  // usually follows within a few bytes, after a space or a line break.
  std::size_t next_lt(std::size_t i) const noexcept {
    const std::size_t n = in_.size();
    const std::size_t near = adif_scan::find_in_16(in_.data() + i, n - i, '<');
    if (near != npos) return i + near;
    if (n - i <= 16) return n;
    const void* lt = std::memchr(in_.data() + i + 16, '<', n - i - 16);
    return lt == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(lt) - in_.data());
  }

  // Handles the tag at p; returns where scanning goes on.
  __attribute__((always_inline)) std::size_t tag(std::size_t p, const adif_scan::TagShape& shape) {
    // Plain views: the positions come from the scan and lie inside the input.
    const std::string_view text(in_.data() + p + 1, shape.close);
    const std::size_t g = p + 1 + shape.close;
    const std::string_view raw_name = trim_ascii_space(text.substr(0, shape.colon1));

    if (raw_name.size() == 3 && (raw_name[0] | 0x20) == 'e' && (raw_name[1] | 0x20) == 'o') {
      const char last = static_cast<char>(raw_name[2] | 0x20);
      if (last == 'h') {
        clear();
        return g + 1;
      }
      if (last == 'r') {
        if (!record_.fields_.empty()) emit();
        return g + 1;
      }
    }
    if (shape.colon1 == npos || raw_name.empty()) return p + 1;

    // What follows a second ":" (the data type) is ignored.
    const std::size_t length_end = shape.colon2 == npos ? text.size() : shape.colon2;
    const std::string_view length_text(text.data() + shape.colon1 + 1, length_end - shape.colon1 - 1);
    std::uint64_t length = 0;
    if (!read_length(length_text, length)) return p + 1;

    const std::size_t start = g + 1;
    const std::size_t n = in_.size();
    std::size_t end = start;
    // A name that needs changing goes to the scratch buffer; the view is fixed at hand-over.
    const std::size_t scratch_mark = scratch_.size();
    std::string_view name = raw_name;
    if (!shape.plain_name) name = store_upper_name(raw_name, text);
    if (ends_with_intl(name)) {
      // The length counts characters: a byte and the continuation bytes after it.
      for (std::uint64_t k = 0; k < length && end < n; ++k) {
        ++end;
        while (end < n && is_continuation_byte(in_[end])) ++end;
      }
    } else {
      end = length < n - start ? start + static_cast<std::size_t>(length) : n;
    }

    const std::string_view data(in_.data() + start, end - start);
    const std::size_t field = record_.fields_.size();
    if (adif_scan::is_ascii(data.data(), data.size(), n - start) || is_valid_utf8(data)) {
      const std::string_view value = trim_unicode_space(data);
      if (value.empty()) {
        scratch_.resize(scratch_mark);
        return end;
      }
      record_.fields_.push_back(AdifField{name, value});
    } else if (!store_latin1_value(name, data)) {
      scratch_.resize(scratch_mark);
      return end;
    }
    if (!shape.plain_name) converted_.push_back(Converted{field, true, scratch_mark, name.size()});
    return end;
  }

  // Stores the field name in ASCII upper case, read as Latin-1 when the tag text is not UTF-8,
  // in the scratch buffer; the view is valid until the buffer next grows.
  [[gnu::noinline]] std::string_view store_upper_name(std::string_view raw_name, std::string_view tag_text) {
    const std::size_t from = scratch_.size();
    if (adif_scan::is_ascii(raw_name.data(), raw_name.size(), raw_name.size()) || is_valid_utf8(tag_text)) {
      scratch_.append(raw_name);
    } else {
      scratch_.append(latin1_to_string(raw_name));
    }
    for (std::size_t k = from; k < scratch_.size(); ++k) scratch_[k] = ascii_upper(scratch_[k]);
    return std::string_view(scratch_).substr(from);
  }

  // Appends a field named `name` whose value is `data` read as Latin-1, kept in the scratch
  // buffer; false (and nothing appended) when the value is empty once trimmed.
  [[gnu::noinline]] bool store_latin1_value(std::string_view name, std::string_view data) {
    const std::string converted = latin1_to_string(data);
    const std::string_view value = trim_unicode_space(converted);
    if (value.empty()) return false;
    const std::size_t field = record_.fields_.size();
    converted_.push_back(Converted{field, false, scratch_.size(), value.size()});
    scratch_.append(value);
    record_.fields_.push_back(AdifField{name, {}});  // the value view is set at hand-over
    return true;
  }

  void emit() {
    for (const Converted& c : converted_) {
      const std::string_view text(scratch_.data() + c.offset, c.size);
      AdifField& f = record_.fields_[c.field];
      (c.is_name ? f.name : f.value) = text;
    }
    visit_(record_);
    clear();
  }

  void clear() noexcept {
    record_.fields_.clear();
    converted_.clear();
    scratch_.clear();
  }

  std::string_view in_;
  AdifVisitor visit_;
  AdifFields record_;
  std::vector<Converted> converted_;
  std::string scratch_;
};

void read_adif(std::string_view bytes, AdifVisitor visit) {
  AdifScanner scanner(bytes, visit);
  scanner.run();
}

AdifRecord to_adif_record(const AdifFields& fields) {
  AdifRecord record;
  record.reserve(fields.size());
  for (const AdifField& f : fields) record.insert_or_assign(std::string(f.name), std::string(f.value));
  return record;
}

std::vector<AdifRecord> parse_adif(std::string_view bytes) {
  std::vector<AdifRecord> records;
  read_adif(bytes, [&records](const AdifFields& fields) { records.push_back(to_adif_record(fields)); });
  return records;
}

}  // namespace quiravel
