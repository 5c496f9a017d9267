/*
 * Searches country names without regard to case, tests and resets the filter's criteria, and
 * writes an edited filter into the shared settings. The search lowers both the typed text and each
 * name with lower_latin before comparing them. store_download_filter is the one function here that
 * changes the shared state, and it does so only for a filter that differs.
 */
#include "pages/downloads/filter_edit.hpp"

#include "model/text.hpp"

namespace quiravel {
namespace {

// Full lower-case mapping of one character of the Latin blocks; U+0130 maps to two characters.
void append_lower(std::string& out, char32_t c) {
  // 0xD7 is the multiplication sign and has no lower case, though it lies among the capitals.
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
    c += 0x20;
  } else if (c == 0x130) {
    out.push_back('i');
    c = 0x307;  // combining dot above
  } else if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
    // 0x100 becomes 0x101, and 0x101 stays as it is.
    c |= 1u;  // pairs start on an even code point
  } else if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
    // 0x139 becomes 0x13A. Letters without a pair here, such as 0x138 and 0x149, lie outside both
    // ranges.
    if ((c & 1u) == 1u) ++c;  // pairs start on an odd code point
  } else if (c == 0x178) {
    // The lower case of this letter lies back in Latin-1.
    c = 0xFF;
  }
  append_utf8(out, c);
}

}  // namespace

std::string lower_latin(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) {
      out.push_back(ascii_lower(s[pos]));
      ++pos;
      continue;
    }
    // next_code_point moves `pos` past the character it reads, which is what advances the loop
    // here.
    append_lower(out, next_code_point(s, pos));
  }
  return out;
}

std::vector<std::size_t> country_search_hits(const std::vector<OptionCount>& countries, std::string_view search,
                                             std::size_t limit) {
  const std::string needle = lower_latin(search);
  std::vector<std::size_t> hits;
  for (std::size_t i = 0; i < countries.size() && hits.size() < limit; ++i) {
    if (needle.empty() || lower_latin(countries[i].name).find(needle) != std::string::npos) hits.push_back(i);
  }
  return hits;
}

bool filter_has_criteria(const Filter& filter) noexcept {
  return !filter.bands.empty() || !filter.modes.empty() || !filter.countries.empty() || filter.status != 0 ||
         filter.swl != 0 || filter.sat_only;
}

void clear_filter_criteria(Filter& filter) noexcept {
  filter.bands.clear();
  filter.modes.clear();
  filter.countries.clear();
  filter.status = 0;
  filter.swl = 0;
  filter.sat_only = false;
}

bool store_download_filter(Locked& state, const Filter& edited) {
  CoreState& st = *state;
  if (st.settings.filter == edited) return false;
  st.settings.filter = edited;
  st.settings_dirty = true;
  if (st.settings.auto_download) {
    // Queued cards were picked by the old filter. With the automatic download off, the queue is
    // left alone.
    st.account_data.edit().queue.clear();
    st.data_version += 1;
    st.archive_dirty = true;
  }
  return true;
}

}  // namespace quiravel
