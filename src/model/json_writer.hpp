#pragma once
// A small JSON writer that produces the exact bytes of the state files: keys in the order they
// are given, compact or indented by two spaces, and only the escapes the files use. It cannot
// fail: text that is not valid UTF-8 is written with U+FFFD in place of each bad sequence, so a
// written file always reads back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace quiravel {

class JsonWriter {
 public:
  explicit JsonWriter(bool indented = false, std::size_t reserve = 0) : indented_(indented) {
    out_.reserve(reserve);
  }

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  // The key of the next object member.
  void key(std::string_view k);

  void string(std::string_view s);
  void boolean(bool b);
  void uinteger(std::uint64_t v);
  void null();

  const std::string& text() const noexcept { return out_; }
  std::string take() noexcept { return std::move(out_); }
  // Forgets the text written so far while keeping the place in the document, so a long
  // document can be handed out in pieces (`text()`, then `clear_text()`).
  void clear_text() noexcept { out_.clear(); }

  // A JSON string literal of `s`, escapes and quotes included.
  static void append_string(std::string& out, std::string_view s);

 private:
  void open(char c);
  void close(char c);
  void before_value();
  void newline();

  std::string out_;
  bool indented_;
  int depth_ = 0;
  bool first_ = true;      // no element written yet in the current container
  bool after_key_ = false; // the next value follows a key on the same line
};

}  // namespace quiravel
