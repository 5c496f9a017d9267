// The fixed tables of the sample set and its contacts.
#include <array>

#include "demo/demo.hpp"

namespace quiravel {

namespace {

// Holds the fixed rows of the sample set and turns a contact number into a full contact. The
// number picks a station, mode, band and message by separate modular formulas and sets how far
// before the base time the contact lies. No state or randomness is involved, so the same number
// and base give the same contact again, which lets callers refer to contacts by number alone.
struct SampleMode {
  std::string_view mode, submode, report;
};

constexpr std::array<SampleMode, 7> modes = {{
    {"FT8", "", "-09"},
    {"SSB", "", "59"},
    {"FT8", "", "-14"},
    {"CW", "", "599"},
    {"MFSK", "FT4", "-03"},
    {"FT8", "", "+02"},
    {"PSK", "PSK31", "599"},
}};

constexpr std::array<std::string_view, 9> bands = {"20m", "40m", "15m", "20m", "10m", "30m", "17m", "80m", "40m"};

constexpr std::array<std::string_view, 6> messages = {
    "Grazie per il QSO, 73!", "", "TNX FB QSO, best 73", "", "Antenna dipolo, 100 W. 73", "73 e buon DX"};

}  // namespace

const std::array<SampleStation, 20>& sample_stations() noexcept {
  static constexpr std::array<SampleStation, 20> stations = {{
      {"DL2QVA", "JO62", "Fed. Rep. of Germany"},
      {"F4QVB", "JN18", "France"},
      {"G4QVC", "IO91", "England"},
      {"EA4QVD", "IN80", "Spain"},
      {"W1QVE", "FN42", "United States"},
      {"JA1QVF", "PM95", "Japan"},
      {"SP5QVG", "KO02", "Poland"},
      {"OH2QVH", "KP20", "Finland"},
      {"PY2QVI", "GG66", "Brazil"},
      {"VK2QVJ", "QF56", "Australia"},
      {"SV1QVK", "KM17", "Greece"},
      {"ON4QVL", "JO20", "Belgium"},
      {"LZ1QVM", "KN12", "Bulgaria"},
      {"VE3QVN", "FN03", "Canada"},
      {"ZS6QVO", "KG33", "South Africa"},
      {"UR5QVP", "KO50", "Ukraine"},
      {"PA3QVQ", "JO22", "Netherlands"},
      {"OE1QVR", "JN88", "Austria"},
      {"LU1QVS", "GF05", "Argentina"},
      {"CT1QVT", "IM58", "Portugal"},
  }};
  return stations;
}

const std::array<std::string_view, 8>& sample_listeners() noexcept {
  static constexpr std::array<std::string_view, 8> listeners = {
      "SWL-DEMO-1", "IT-SWL-042", "ASCOLTO-7", "RX-PROVA", "DEMO-SWL", "SWLTEST9", "ORECCHIO-3", "UDITO-22"};
  return listeners;
}

Qso demo_qso(std::uint64_t n, DateTime base) {
  // The divisor must equal the table's size, here and in the mode, band and message picks below.
  // For n = 4 this gives (28 + 0) % 20 = 8, the PY2QVI row.
  const SampleStation& station = sample_stations()[(7 * n + n / 5) % 20];
  const SampleMode& mode = modes[(3 * n + n / 4) % 7];
  Qso q;
  q.call = station.call;
  q.grid = station.grid;
  q.country = station.country;

  // 31n² + 407n + 95 minutes before the base; a number too large for the clock saturates.
  std::uint64_t minutes = 0;
  std::int64_t back = INT64_MAX;
  // The order of the checks matters: once 31n² fits in 64 bits, 407n + 95 cannot wrap. The last
  // bound keeps the conversion to seconds within int64.
  if (!__builtin_mul_overflow(n, n, &minutes) && !__builtin_mul_overflow(minutes, std::uint64_t{31}, &minutes) &&
      !__builtin_add_overflow(minutes, 407 * n + 95, &minutes) && minutes <= static_cast<std::uint64_t>(INT64_MAX / 60)) {
    back = static_cast<std::int64_t>(minutes) * 60;
  }
  const DateTime t = add_seconds(DateTime{base.secs, 0}, -back);
  // The extra + 60 makes the remainder non-negative for times before the epoch: -30 s gives 30, so
  // the time rounds down to -60.
  const std::int64_t into_minute = ((t.secs % 60) + 60) % 60;
  q.when = DateTime{t.secs - into_minute, 0};

  q.mode = mode.mode;
  q.submode = mode.submode;
  q.rst_sent = mode.report;
  q.band = bands[(5 * n + n / 3) % 9];
  if (n % 11 == 4) {
    q.prop_mode = "SAT";
    q.sat_name = "QO-100";
  }
  q.msg = messages[n % 6];
  return q;
}

}  // namespace quiravel
