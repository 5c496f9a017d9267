#pragma once
// The ADIF tag scanner, shared by the reader's two outputs: the records with their fields, and
// the contacts of an import, which look only at the few fields a contact uses. It finds each
// tag, reads its length, works out where the data ends and hands the field to a sink; it never
// fails, and a "<" inside a field's data is never taken for a tag.
//
// A sink has:
//   void field(std::string_view name, bool plain_name, std::string_view tag_text,
//              std::string_view data, std::size_t readable);
//     `name` as written, trimmed of ASCII white space (letters in any case; `plain_name` when it
//     is ASCII without lower-case letters); `data` the field's bytes as found, neither checked
//     nor trimmed; `readable` how many bytes from `data.data()` lie inside the input (at least
//     data.size()), for reads of whole machine words;
//   void end_record();   for <EOR>
//   void end_header();   for <EOH>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "adif/byte_scan.hpp"
#include "model/text.hpp"

namespace quiravel::adif_scan {

// Most bytes between "<" and ">" that a tag may span: the ">" lies at most this far after "<".
inline constexpr std::size_t max_tag_reach = 119;

// The length of a field tag: an optional "+" and at least one decimal digit, fitting 64 bits.
inline bool read_length(std::string_view text, std::uint64_t& out) noexcept {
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

// Whether a name, in any letter case, ends with "_INTL": its length then counts characters.
inline bool ends_with_intl(std::string_view name) noexcept {
  if (name.size() < 5) return false;
  const char* e = name.data() + name.size() - 5;
  return e[0] == '_' && (e[1] | 0x20) == 'i' && (e[2] | 0x20) == 'n' && (e[3] | 0x20) == 't' && (e[4] | 0x20) == 'l';
}

template <class Sink>
class Scanner {
 public:
  Scanner(std::string_view in, Sink& sink) noexcept : in_(in), sink_(sink) {}

  // Scans from the start of the input to its end.
  void run() { run_from(0); }

  // For `run_stretch`: the places where the following stretches of the input begin (the "<" of
  // an <EOR> tag each), ascending.
  void watch(const std::size_t* syncs, std::size_t count) noexcept {
    syncs_ = syncs;
    sync_count_ = count;
    next_sync_ = 0;
    sync_ = count > 0 ? syncs[0] : npos;
  }

  // Scans from `from`, where a record starts afresh (just after an <EOR>), until the end of the
  // input or until it has read an <EOR> tag at one of the watched places; returns the number of
  // that place in the watch list, or the list's length at the end of the input. A watched place
  // that the scan passes by (it lay inside a field's data) is no place where a record starts,
  // and the scan goes on.
  std::size_t run_stretch(std::size_t from) {
    run_from(from);
    return stopped_ ? next_sync_ : sync_count_;
  }

 private:
  void run_from(std::size_t from) {
    const char* const base = in_.data();
    const std::size_t n = in_.size();
    std::size_t i = from;
    while (i < n && !stopped_) {      // Reading ahead by hand: measured a fifth faster than the hardware's own prefetching.
      if (n - i > 2048) __builtin_prefetch(base + i + 2048);
      TagShape shape;
      std::size_t near = 0;
      if (scan_near_tag(base + i, n - i, near, shape)) {
        i = tag(i + near, shape);
        continue;
      }
      const std::size_t p = next_lt(i);
      if (p == n) break;
      const std::size_t available = n - p - 1;
      if (!scan_tag(base + p + 1, std::min(max_tag_reach, available), available, shape)) {
        i = p + 1;
        continue;
      }
      i = tag(p, shape);
    }
  }

  // The position of the next "<" at or after i, or the input size. In a log the next tag
  // usually follows within a few bytes, after a space or a line break.
  std::size_t next_lt(std::size_t i) const noexcept {
    const std::size_t n = in_.size();
    const std::size_t near = find_in_16(in_.data() + i, n - i, '<');
    if (near != npos) return i + near;
    if (n - i <= 16) return n;
    const void* lt = std::memchr(in_.data() + i + 16, '<', n - i - 16);
    return lt == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(lt) - in_.data());
  }

  // Moves past the watched places that lie before the tag at p.
  void pass_syncs(std::size_t p) noexcept {
    while (next_sync_ < sync_count_ && syncs_[next_sync_] < p) ++next_sync_;
    sync_ = next_sync_ < sync_count_ ? syncs_[next_sync_] : npos;
  }

  // Handles the tag at p; returns where scanning goes on.
  __attribute__((always_inline)) std::size_t tag(std::size_t p, const TagShape& shape) {
    if (p > sync_) pass_syncs(p);
    // Plain views: the positions come from the scan and lie inside the input.
    const std::string_view text(in_.data() + p + 1, shape.close);
    const std::size_t g = p + 1 + shape.close;
    const std::string_view name = trim_ascii_space(text.substr(0, shape.colon1));

    if (name.size() == 3 && (name[0] | 0x20) == 'e' && (name[1] | 0x20) == 'o') {
      const char last = static_cast<char>(name[2] | 0x20);
      if (last == 'h') {
        sink_.end_header();
        return g + 1;
      }
      if (last == 'r') {
        sink_.end_record();
        stopped_ = p == sync_;
        return g + 1;
      }
    }
    if (shape.colon1 == npos || name.empty()) return p + 1;

    // What follows a second ":" (the data type) is ignored.
    const std::size_t length_end = shape.colon2 == npos ? text.size() : shape.colon2;
    const std::string_view length_text(text.data() + shape.colon1 + 1, length_end - shape.colon1 - 1);
    std::uint64_t length = 0;
    if (!read_length(length_text, length)) return p + 1;

    const std::size_t start = g + 1;
    const std::size_t n = in_.size();
    std::size_t end = start;
    if (ends_with_intl(name)) {
      // The length counts characters: a byte and the continuation bytes after it.
      for (std::uint64_t k = 0; k < length && end < n; ++k) {
        ++end;
        while (end < n && is_continuation_byte(in_[end])) ++end;
      }
    } else {
      end = length < n - start ? start + static_cast<std::size_t>(length) : n;
    }
    sink_.field(name, shape.plain_name, text, std::string_view(in_.data() + start, end - start), n - start);
    return end;
  }

  std::string_view in_;
  Sink& sink_;
  const std::size_t* syncs_ = nullptr;
  std::size_t sync_count_ = 0;
  std::size_t next_sync_ = 0;
  std::size_t sync_ = npos;  // the next watched place
  bool stopped_ = false;
};

template <class Sink>
void scan(std::string_view in, Sink& sink) {
  Scanner<Sink>(in, sink).run();
}

}  // namespace quiravel::adif_scan
