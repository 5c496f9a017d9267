#include "adif/reader.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "adif/scanner.hpp"
#include "model/text.hpp"

namespace quiravel {

std::string_view AdifFields::find(std::string_view name) const noexcept {
  for (std::size_t i = fields_.size(); i-- > 0;) {
    if (fields_[i].name == name) return fields_[i].value;
  }
  return {};
}

// The sink that gathers each record's fields, whose views point into the input, and keeps in
// a scratch buffer the few names and values that had to be converted.
class AdifScanner {
 public:
  explicit AdifScanner(AdifVisitor visit) : visit_(visit) { record_.fields_.reserve(64); }

  void field(std::string_view raw_name, bool plain_name, std::string_view tag_text, std::string_view data,
             std::size_t readable) {
    // A name that needs changing goes to the scratch buffer; the view is fixed at hand-over.
    const std::size_t scratch_mark = scratch_.size();
    std::string_view name = raw_name;
    if (!plain_name) name = store_upper_name(raw_name, tag_text);
    const std::size_t field = record_.fields_.size();
    if (adif_scan::is_ascii(data.data(), data.size(), readable) || is_valid_utf8(data)) {
      const std::string_view value = trim_unicode_space(data);
      if (value.empty()) {
        scratch_.resize(scratch_mark);
        return;
      }
      record_.fields_.push_back(AdifField{name, value});
    } else if (!store_latin1_value(name, data)) {
      scratch_.resize(scratch_mark);
      return;
    }
    if (!plain_name) converted_.push_back(Converted{field, true, scratch_mark, name.size()});
  }

  void end_record() {
    if (!record_.fields_.empty()) emit();
  }
  void end_header() noexcept { clear(); }

 private:
  // A converted name or value, kept in the scratch buffer (which may still move) until the
  // record is handed over.
  struct Converted {
    std::size_t field;
    bool is_name;
    std::size_t offset;
    std::size_t size;
  };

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

  AdifVisitor visit_;
  AdifFields record_;
  std::vector<Converted> converted_;
  std::string scratch_;
};

void read_adif(std::string_view bytes, AdifVisitor visit) {
  AdifScanner sink(visit);
  adif_scan::scan(bytes, sink);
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
