// Reading the country file. Each record is "header line\nalias, alias, ...;": the header's
// first field names the entity and its eighth the primary prefix; the aliases are prefixes or,
// after "=", whole calls, with per-call overrides in brackets or between tildes that the
// lookup does not need.
#include <algorithm>
#include <limits>

#include "country/country_table.hpp"
#include "model/text.hpp"

namespace quiravel {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr std::size_t header_fields = 8;

bool opens_bracket(char32_t c) { return c == '(' || c == '[' || c == '<' || c == '{'; }
bool closes_bracket(char32_t c) { return c == ')' || c == ']' || c == '>' || c == '}'; }

// Keys are kept in ASCII capitals.
void push_key_char(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(ascii_upper(static_cast<char>(c)));
  } else {
    append_utf8(out, c);
  }
}

// An alias entry without overrides and white space.
void clean_entry(std::string_view raw, std::string& out) {
  out.clear();
  std::size_t depth = 0;
  bool skipping = false;
  std::size_t pos = 0;
  while (pos < raw.size()) {
    const char32_t c = next_code_point(raw, pos);
    if (opens_bracket(c)) {
      ++depth;
    } else if (closes_bracket(c)) {
      if (depth > 0) --depth;
    } else if (c == '~') {
      skipping = !skipping;
    } else if (depth == 0 && !skipping && !is_unicode_space(c)) {
      push_key_char(out, c);
    }
  }
}

// The primary prefix; white space inside it is dropped too, so no key of the table ever holds
// any.
void clean_primary(std::string_view raw, std::string& out) {
  out.clear();
  std::size_t pos = 0;
  while (pos < raw.size()) {
    const char32_t c = next_code_point(raw, pos);
    if (!is_unicode_space(c)) push_key_char(out, c);
  }
}

class Builder {
 public:
  void record(std::string_view raw) {
    const std::string_view rec = trim_unicode_space(raw);
    const std::size_t line_end = rec.find('\n');
    if (line_end == std::string_view::npos) return;
    if (!split_header(rec.substr(0, line_end))) return;
    const std::string_view name = trim_unicode_space(fields_[0]);
    if (name.empty()) return;
    if (table_.names.size() >= std::numeric_limits<EntityIndex>::max()) return;

    const auto index = static_cast<EntityIndex>(table_.names.size());
    table_.names.emplace_back(name);

    std::string_view primary = trim_unicode_space(fields_[header_fields - 1]);
    while (!primary.empty() && primary.front() == '*') primary.remove_prefix(1);
    clean_primary(primary, entry_);
    if (!entry_.empty()) table_.prefixes.try_emplace(entry_, index);

    std::string_view aliases = rec.substr(line_end);
    for (;;) {
      const std::size_t comma = aliases.find(',');
      alias(aliases.substr(0, comma), index);
      if (comma == std::string_view::npos) break;
      aliases.remove_prefix(comma + 1);
    }
  }

  CountryTable take() { return std::move(table_); }

 private:
  // Splits at every ":" into `fields_`; false when there are too few fields.
  bool split_header(std::string_view header) {
    fields_.clear();
    for (;;) {
      const std::size_t colon = header.find(':');
      fields_.push_back(header.substr(0, colon));
      if (colon == std::string_view::npos) break;
      header.remove_prefix(colon + 1);
    }
    return fields_.size() >= header_fields;
  }

  void alias(std::string_view raw, EntityIndex index) {
    clean_entry(raw, entry_);
    if (entry_.empty()) return;
    if (entry_.front() == '=') {
      table_.calls.insert_or_assign(entry_.substr(1), index);
    } else {
      if (entry_.size() > table_.max_prefix_len) table_.max_prefix_len = entry_.size();
      table_.prefixes.insert_or_assign(entry_, index);
    }
  }

  CountryTable table_;
  std::vector<std::string_view> fields_;
  std::string entry_;
};

}  // namespace

std::string decode_country_file(std::string bytes) {
  make_valid_utf8(bytes);
  return bytes;
}

CountryTable parse_country_file(std::string_view text) {
  std::string repaired;
  if (!is_valid_utf8(text)) {
    repaired = to_valid_utf8(text);
    text = repaired;
  }
  if (text.substr(0, byte_order_mark.size()) == byte_order_mark) text.remove_prefix(byte_order_mark.size());

  Builder builder;
  for (;;) {
    const std::size_t end = text.find(';');
    builder.record(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  CountryTable table = builder.take();
  index_country_table(table);
  return table;
}

void index_country_table(CountryTable& table) {
  table.call_index.build(table.calls);
  table.prefix_index.build(table.prefixes);
  table.prefix_reach.assign(prefix_reach_slots, 0);
  for (const auto& entry : table.prefixes) {
    const std::string& key = entry.first;
    if (key.size() < 2) continue;
    std::uint8_t& reach = table.prefix_reach[two_bytes(key)];
    reach = static_cast<std::uint8_t>(std::max<std::size_t>(reach, std::min<std::size_t>(key.size(), 255)));
  }
}

}  // namespace quiravel
