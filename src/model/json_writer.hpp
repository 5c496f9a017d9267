#pragma once
// Writing the exact bytes of the state files. `JsonOut` is the text as it grows, written
// through raw pointers; the archive's writer puts its keys in as ready literals. `JsonWriter`
// adds the commas and the indentation by two spaces for the files that are laid out. Neither
// can fail: text that is not valid UTF-8 is written with U+FFFD in place of each bad sequence,
// so a written file always reads back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace quiravel {

class JsonOut {
 public:
  explicit JsonOut(std::size_t reserve = 0) { room(reserve); }
  // Goes on after the text already in `text`.
  explicit JsonOut(std::string text) : buf_(std::move(text)), used_(buf_.size()) {}

  // Space for `n` more bytes at the end of the text; `commit` then tells where the written bytes end.
  char* room(std::size_t n) {
    if (buf_.size() - used_ < n) grow(n);
    return buf_.data() + used_;
  }
  void commit(const char* end) noexcept { used_ = static_cast<std::size_t>(end - buf_.data()); }

  void literal(std::string_view s) {
    char* p = room(s.size());
    __builtin_memcpy(p, s.data(), s.size());
    used_ += s.size();
  }
  void push(char c) {
    *room(1) = c;
    ++used_;
  }
  // A JSON string literal of `s`, quotes included. Escapes only the quotation mark, the
  // backslash and the control characters; everything else is copied as its UTF-8 bytes.
  void string(std::string_view s);

  // The same without the quotes, at `p`, which has room for string_room(s.size()) bytes; the
  // end of what was written.
  static char* put_text(char* p, std::string_view s) noexcept;
  // At most six bytes out for each byte in (an escape), the quotes, and whole eight-byte words
  // copied even at the end.
  static constexpr std::size_t string_room(std::size_t bytes) noexcept { return bytes * 6 + 2 + 8; }

  std::string_view text() const noexcept { return {buf_.data(), used_}; }
  std::size_t size() const noexcept { return used_; }
  // Forgets the text, keeping the space for what follows.
  void clear() noexcept { used_ = 0; }
  std::string take() {
    buf_.resize(used_);
    used_ = 0;
    return std::move(buf_);
  }

 private:
  void grow(std::size_t n);

  std::string buf_;  // [0, used_) is the text; the rest is space not written yet
  std::size_t used_ = 0;
};

class JsonWriter {
 public:
  explicit JsonWriter(bool indented = false, std::size_t reserve = 0) : out_(reserve), indented_(indented) {}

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

  std::string_view text() const noexcept { return out_.text(); }
  std::string take() { return out_.take(); }

  // Appends a JSON string literal of `s`, escapes and quotes included.
  static void append_string(std::string& out, std::string_view s);

 private:
  void open(char c);
  void close(char c);
  void before_value();
  void newline();

  JsonOut out_;
  bool indented_;
  int depth_ = 0;
  bool first_ = true;      // no element written yet in the current container
  bool after_key_ = false; // the next value follows a key on the same line
};

}  // namespace quiravel
