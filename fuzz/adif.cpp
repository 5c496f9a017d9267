// The ADIF reader never crashes or hangs, and whatever the bytes, every record it hands over
// holds names in ASCII upper case and values that are valid UTF-8, trimmed and not empty. The
// streaming and the map forms agree, and so do the two forms of the contact conversion and the
// import, which reads only the fields a contact uses, and counts the records it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "adif/convert.hpp"
#include "adif/reader.hpp"
#include "model/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quiravel;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  std::vector<AdifRecord> streamed;
  read_adif(input, [&streamed](const AdifFields& record) {
    if (record.empty()) std::abort();
    for (const AdifField& f : record) {
      if (f.name.empty() || f.value.empty()) std::abort();
      if (!is_valid_utf8(f.value) || !is_valid_utf8(f.name)) std::abort();
      if (trim_unicode_space(f.value) != f.value || trim_ascii_space(f.name) != f.name) std::abort();
      for (const char c : f.name) {
        if (c >= 'a' && c <= 'z') std::abort();
      }
    }
    if (adif_record_to_qso(record) != adif_record_to_qso(to_adif_record(record))) std::abort();
    streamed.push_back(to_adif_record(record));
  });
  if (parse_adif(input) != streamed) std::abort();
  std::vector<Qso> from_records;
  for (const AdifRecord& r : streamed) {
    if (std::optional<Qso> q = adif_record_to_qso(r)) from_records.push_back(std::move(*q));
  }
  if (read_adif_qsos(input) != from_records) std::abort();
  // The batch reader counts the records the streaming reader hands over, usable or not.
  std::size_t records = 0;
  (void)read_adif_qso_batches(input, &records);
  if (records != streamed.size()) std::abort();
  return 0;
}
