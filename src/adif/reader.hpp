#pragma once
// The ADIF reader: one pass over the bytes that hands each record to a visitor as soon as its
// <EOR> is read. It never fails: unreadable tags are skipped, a value that runs past the end
// is cut there, and text that is not valid UTF-8 is read as Latin-1.
//
// Names come out trimmed of ASCII white space and in ASCII upper case; values come out valid
// UTF-8, trimmed of Unicode white space and never empty.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "model/keys.hpp"

namespace quiravel {

// One field of a record as read: views into the input, or into the reader's own buffer where
// a name had to be upper-cased or a value converted from Latin-1.
struct AdifField {
  std::string_view name;
  std::string_view value;
};

// One record as the streaming reader hands it to its visitor: the fields in the order read.
// A name given twice appears twice; the later value is the one that counts (`find` returns
// it). The views stay valid only while the visitor runs.
class AdifFields {
 public:
  std::span<const AdifField> fields() const noexcept { return fields_; }
  const AdifField* begin() const noexcept { return fields_.data(); }
  const AdifField* end() const noexcept { return fields_.data() + fields_.size(); }
  std::size_t size() const noexcept { return fields_.size(); }
  bool empty() const noexcept { return fields_.empty(); }

  // The value of the last field called `name` (upper case), or the empty view when there is
  // none. Values are never empty, so empty means absent.
  std::string_view find(std::string_view name) const noexcept;

 private:
  friend class AdifScanner;
  std::vector<AdifField> fields_;
};

// A non-owning reference to a callable taking `const AdifFields&`; it lives as long as the call
// that receives it, so a lambda written in place is fine.
class AdifVisitor {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, AdifVisitor> && std::is_invocable_v<F&, const AdifFields&>)
  AdifVisitor(F&& f) noexcept  // NOLINT(google-explicit-constructor)
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* o, const AdifFields& r) { (*static_cast<std::remove_reference_t<F>*>(o))(r); }) {}

  void operator()(const AdifFields& record) const { call_(object_, record); }

 private:
  void* object_;
  void (*call_)(void*, const AdifFields&);
};

// Reads every record of `bytes` in the order of their <EOR> tags and calls `visit` once per
// record that holds at least one field. Fields before <EOH> and after the last <EOR> never
// reach the visitor.
void read_adif(std::string_view bytes, AdifVisitor visit);

// One record as a map from upper-case field name to its trimmed, non-empty value; of a name
// given twice the later value is kept. Field order is not kept.
using AdifRecord = std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>>;

AdifRecord to_adif_record(const AdifFields& fields);

// Every record of `bytes` as a map, in the order of their <EOR> tags. For large inputs prefer
// `read_adif`, which never holds more than one record.
std::vector<AdifRecord> parse_adif(std::string_view bytes);

}  // namespace quiravel
