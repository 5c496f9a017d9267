#include "model/json_writer.hpp"

#include "model/text.hpp"

namespace quiravel {

void JsonWriter::newline() {
  out_.push_back('\n');
  out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
}

void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ == 0) return;
  if (!first_) out_.push_back(',');
  first_ = false;
  if (indented_) newline();
}

void JsonWriter::open(char c) {
  before_value();
  out_.push_back(c);
  ++depth_;
  first_ = true;
}

void JsonWriter::close(char c) {
  --depth_;
  if (indented_ && !first_) newline();
  out_.push_back(c);
  first_ = false;
}

void JsonWriter::key(std::string_view k) {
  before_value();
  append_string(out_, k);
  out_.push_back(':');
  if (indented_) out_.push_back(' ');
  after_key_ = true;
}

void JsonWriter::string(std::string_view s) {
  before_value();
  append_string(out_, s);
}

void JsonWriter::boolean(bool b) {
  before_value();
  out_.append(b ? "true" : "false");
}

void JsonWriter::uinteger(std::uint64_t v) {
  before_value();
  append_decimal(out_, v);
}

void JsonWriter::null() {
  before_value();
  out_.append("null");
}

void JsonWriter::append_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t i = 0;
  std::size_t run = 0;  // start of the pending run of bytes that need no escape
  const auto flush = [&](std::size_t end) {
    out.append(s.data() + run, end - run);
  };
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      // Keep valid multi-byte characters as they are; replace anything ill-formed (decoded as
      // U+FFFD, like a U+FFFD that is written out as such).
      std::size_t p = i;
      if (next_code_point(s, p) == 0xFFFD && s.substr(i, p - i) != "\xEF\xBF\xBD") {
        flush(i);
        out.append("\xEF\xBF\xBD");
        run = p;
      }
      i = p;
      continue;
    }
    flush(i);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default:
        out.append("\\u00");
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
        break;
    }
    ++i;
    run = i;
  }
  flush(i);
  out.push_back('"');
}

}  // namespace quiravel
