/*
 * Forces pacing rules into range and turns filters and statuses into text, keeping no state
 * between calls.
 */
#include "model/records.hpp"

#include <algorithm>

#include "model/json_writer.hpp"

namespace quiravel {

Rules clamp_rules(Rules r) noexcept {
  r.gap_secs = std::min<std::uint32_t>(std::max<std::uint32_t>(r.gap_secs, 11), 60);
  r.batch = std::min<std::uint32_t>(std::max<std::uint32_t>(r.batch, 20), 300);
  // The upper bound alone would let 0 through and leave the sliding window without length.
  r.every_hours = r.every_hours == 0 ? 1 : std::min<std::uint32_t>(r.every_hours, 24);
  // Hours wrap where the values above clamp: 25 becomes 1, not 23.
  r.from %= 24;
  r.to %= 24;
  return r;
}

namespace {

void append_set(std::string& out, const std::set<std::string>& set) {
  out.push_back('{');
  bool first = true;
  // A std::set iterates in sorted order, so equal sets give equal text however they were filled.
  for (const auto& s : set) {
    if (!first) out.append(", ");
    first = false;
    JsonWriter::append_string(out, s);
  }
  out.push_back('}');
}

}  // namespace

std::string filter_text(const Filter& f) {
  std::string out = "Filter { bands: ";
  append_set(out, f.bands);
  out.append(", modes: ");
  append_set(out, f.modes);
  out.append(", countries: ");
  append_set(out, f.countries);
  out.append(", sat_only: ").append(f.sat_only ? "true" : "false");
  // to_string prints the uint8_t as digits; appended directly it would become a raw character.
  out.append(", status: ").append(std::to_string(f.status));
  out.append(", oldest_first: ").append(f.oldest_first ? "true" : "false");
  out.append(", swl: ").append(std::to_string(f.swl));
  out.append(" }");
  return out;
}

const char* status_name(Status s) noexcept {
  switch (s) {
    case Status::Unknown: return "Unknown";
    case Status::Unconfirmed: return "Unconfirmed";
    case Status::Confirmed: return "Confirmed";
    case Status::Gone: return "Gone";
  }
  // Reached only by a value outside the enumerators, such as a cast 9.
  return "Unknown";
}

}  // namespace quiravel
