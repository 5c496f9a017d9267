#include <charconv>
#include <string>

#include "adif/convert.hpp"

namespace quiravel {

namespace {

struct BandRange {
  double lowest;
  double highest;
  std::string_view name;
};

// Inclusive at both ends; the first row that holds the frequency names the band.
constexpr BandRange band_table[] = {
    {0.1357, 0.1378, "2190m"}, {0.472, 0.479, "630m"},    {1.8, 2.0, "160m"},
    {3.5, 4.0, "80m"},         {5.06, 5.45, "60m"},       {7.0, 7.3, "40m"},
    {10.1, 10.15, "30m"},      {14.0, 14.35, "20m"},      {18.068, 18.168, "17m"},
    {21.0, 21.45, "15m"},      {24.89, 24.99, "12m"},     {28.0, 29.7, "10m"},
    {50.0, 54.0, "6m"},        {70.0, 71.0, "4m"},        {144.0, 148.0, "2m"},
    {222.0, 225.0, "1.25m"},   {420.0, 450.0, "70cm"},    {902.0, 928.0, "33cm"},
    {1240.0, 1300.0, "23cm"},  {2300.0, 2450.0, "13cm"},  {3300.0, 3500.0, "9cm"},
    {5650.0, 5925.0, "6cm"},   {10000.0, 10500.0, "3cm"},
};

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The whole of `s` as a plain decimal number: optional sign, digits with an optional decimal
// point (at least one digit), optional exponent. No "inf", "nan" or hexadecimal forms, and no
// dependence on the locale: "," has already become ".".
std::optional<double> read_decimal(std::string_view s) {
  std::size_t pos = 0;
  const auto digits = [&] {
    const std::size_t from = pos;
    while (pos < s.size() && is_digit(s[pos])) ++pos;
    return pos - from;
  };
  bool negative = false;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
  const std::size_t number_start = pos;
  std::size_t mantissa = digits();
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    mantissa += digits();
  }
  if (mantissa == 0) return std::nullopt;
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    ++pos;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
    if (digits() == 0) return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;

  // The grammar is checked; from_chars rounds correctly, so "14.35" meets the table's 14.35.
  double value = 0;
  const char* first = s.data() + number_start;
  const char* last = s.data() + s.size();
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec != std::errc() || end != last) return std::nullopt;  // out of range: no band holds it
  return negative ? -value : value;
}

}  // namespace

std::string_view band_for_frequency(std::string_view freq) {
  if (freq.empty()) return {};
  std::string dotted(freq);
  for (char& c : dotted) {
    if (c == ',') c = '.';
  }
  const std::optional<double> mhz = read_decimal(dotted);
  if (!mhz) return {};
  for (const BandRange& r : band_table) {
    if (*mhz >= r.lowest && *mhz <= r.highest) return r.name;
  }
  return {};
}

}  // namespace quiravel
