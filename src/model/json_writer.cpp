#include "model/json_writer.hpp"

#include <algorithm>
#include <cstring>

#include "model/text.hpp"

namespace quiravel {

namespace {

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t highs = 0x8080808080808080ULL;

// Whether one of the eight bytes of `w` is more than a copy: a control character, a quotation
// mark, a backslash or a byte of a multi-byte character. (Each test is the usual "some byte is
// below n" trick: a byte below n borrows into its top bit, which the byte itself lacks.)
constexpr bool needs_care(std::uint64_t w) noexcept {
  const std::uint64_t below_space = w - ones * 0x20;
  const std::uint64_t quote = (w ^ (ones * '"')) - ones;
  const std::uint64_t backslash = (w ^ (ones * '\\')) - ones;
  return (((below_space | quote | backslash) & ~w) | w) & highs;
}

// Longest text written in one piece; a longer one is written in pieces of this size.
constexpr std::size_t segment_bytes = 4096;

// Writes the character (or escape) at `s[i]` to `p`; advances both.
inline void write_unit(std::string_view s, std::size_t& i, char*& p) noexcept {
  static constexpr char hex[] = "0123456789abcdef";
  const auto c = static_cast<unsigned char>(s[i]);
  if (c >= 0x80) {
    // Valid multi-byte characters stay as they are; anything ill-formed becomes U+FFFD (as
    // does a U+FFFD written out as such).
    std::size_t end = i;
    if (next_code_point(s, end) == 0xFFFD && s.substr(i, end - i) != "\xEF\xBF\xBD") {
      std::memcpy(p, "\xEF\xBF\xBD", 3);
      p += 3;
    } else {
      std::memcpy(p, s.data() + i, end - i);
      p += end - i;
    }
    i = end;
    return;
  }
  ++i;
  if (c >= 0x20 && c != '"' && c != '\\') {
    *p++ = static_cast<char>(c);
    return;
  }
  *p++ = '\\';
  switch (c) {
    case '"': *p++ = '"'; break;
    case '\\': *p++ = '\\'; break;
    case '\b': *p++ = 'b'; break;
    case '\t': *p++ = 't'; break;
    case '\n': *p++ = 'n'; break;
    case '\f': *p++ = 'f'; break;
    case '\r': *p++ = 'r'; break;
    default:
      std::memcpy(p, "u00", 3);
      p[3] = hex[c >> 4];
      p[4] = hex[c & 0xF];
      p += 5;
      break;
  }
}

// Writes the characters of `s` that begin in [i, end) and advances `i` past them (a character
// that begins before `end` may end after it); the end of what was written.
char* put_part(char* p, std::string_view s, std::size_t& i, std::size_t end) noexcept {
  while (i < end) {
    std::uint64_t w = ones * 'a';  // past the end of the part: bytes that need no care
    const std::size_t take = std::min<std::size_t>(8, end - i);
    std::memcpy(&w, s.data() + i, take);
    if (!needs_care(w)) {
      std::memcpy(p, &w, 8);
      p += take;
      i += take;
      continue;
    }
    const std::size_t word_end = i + take;
    while (i < word_end) write_unit(s, i, p);
  }
  return p;
}

}  // namespace

void JsonOut::grow(std::size_t n) {
  const std::size_t wanted = std::max(used_ + n, buf_.size() * 2);
  // The new space is written before it is read: no need to fill it.
  buf_.resize_and_overwrite(wanted, [](char*, std::size_t size) noexcept { return size; });
}

char* JsonOut::put_text(char* p, std::string_view s) noexcept {
  std::size_t i = 0;
  return put_part(p, s, i, s.size());
}

void JsonOut::string(std::string_view s) {
  if (s.size() <= segment_bytes) {
    char* p = room(string_room(s.size()));
    *p = '"';
    p = put_text(p + 1, s);
    *p = '"';
    commit(p + 1);
    return;
  }
  // A long text in segments, so that no more than a segment's worst case is ever reserved.
  push('"');
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t end = std::min(s.size(), i + segment_bytes);
    commit(put_part(room(string_room(end - i)), s, i, end));
  }
  push('"');
}

void JsonWriter::append_string(std::string& out, std::string_view s) {
  JsonOut o(std::move(out));
  o.string(s);
  out = o.take();
}

void JsonWriter::newline() {
  out_.push('\n');
  char* p = out_.room(static_cast<std::size_t>(depth_) * 2);
  std::memset(p, ' ', static_cast<std::size_t>(depth_) * 2);
  out_.commit(p + static_cast<std::size_t>(depth_) * 2);
}

void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ == 0) return;
  if (!first_) out_.push(',');
  first_ = false;
  if (indented_) newline();
}

void JsonWriter::open(char c) {
  before_value();
  out_.push(c);
  ++depth_;
  first_ = true;
}

void JsonWriter::close(char c) {
  --depth_;
  if (indented_ && !first_) newline();
  out_.push(c);
  first_ = false;
}

void JsonWriter::key(std::string_view k) {
  before_value();
  out_.string(k);
  out_.push(':');
  if (indented_) out_.push(' ');
  after_key_ = true;
}

void JsonWriter::string(std::string_view s) {
  before_value();
  out_.string(s);
}

void JsonWriter::boolean(bool b) {
  before_value();
  out_.literal(b ? "true" : "false");
}

void JsonWriter::uinteger(std::uint64_t v) {
  before_value();
  out_.commit(write_decimal(out_.room(20), v));
}

void JsonWriter::null() {
  before_value();
  out_.literal("null");
}

}  // namespace quiravel
