// A small JSON reader: recursive descent over the whole text, bounded nesting.
#include "datagen/minorbodies/json.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "datagen/utf8.h"

namespace {

constexpr int kMaxDepth = 64;

class Tparser {
 public:
  explicit Tparser(std::string_view text) : text_(text) {}

  bool parse(Tjson& out, std::string& error) {
    if (!value(out, 0) || (skipspace(), position_ != text_.size())) {
      if (error_.empty()) error_ = "unexpected text";
      error = error_ + " at byte " + std::to_string(position_);
      return false;
    }
    return true;
  }

 private:
  void skipspace() {
    while (position_ < text_.size() &&
           (text_[position_] == ' ' || text_[position_] == '\t' || text_[position_] == '\n' || text_[position_] == '\r'))
      ++position_;
  }
  bool fail(const char* message) {
    error_ = message;
    return false;
  }
  bool literal(std::string_view word) {
    if (text_.substr(position_, word.size()) != word) return fail("bad literal");
    position_ += word.size();
    return true;
  }

  bool value(Tjson& out, int depth) {
    if (depth > kMaxDepth) return fail("nesting too deep");
    skipspace();
    if (position_ >= text_.size()) return fail("unexpected end");
    const char c = text_[position_];
    if (c == '{') return object(out, depth);
    if (c == '[') return array(out, depth);
    if (c == '"') {
      out.kind = Tjson::string;
      return string(out.text);
    }
    if (c == 'n') {
      out.kind = Tjson::null;
      return literal("null");
    }
    if (c == 't' || c == 'f') {
      out.kind = Tjson::boolean;
      out.flag = c == 't';
      return literal(c == 't' ? "true" : "false");
    }
    return number(out);
  }

  bool object(Tjson& out, int depth) {
    out.kind = Tjson::object;
    ++position_;  // {
    skipspace();
    if (position_ < text_.size() && text_[position_] == '}') {
      ++position_;
      return true;
    }
    for (;;) {
      skipspace();
      std::string key;
      if (position_ >= text_.size() || text_[position_] != '"' || !string(key)) return fail("expected a key");
      skipspace();
      if (position_ >= text_.size() || text_[position_] != ':') return fail("expected ':'");
      ++position_;
      Tjson member;
      if (!value(member, depth + 1)) return false;
      out.keys.push_back(std::move(key));
      out.items.push_back(std::move(member));
      skipspace();
      if (position_ < text_.size() && text_[position_] == ',') {
        ++position_;
        continue;
      }
      if (position_ < text_.size() && text_[position_] == '}') {
        ++position_;
        return true;
      }
      return fail("expected ',' or '}'");
    }
  }

  bool array(Tjson& out, int depth) {
    out.kind = Tjson::array;
    ++position_;  // [
    skipspace();
    if (position_ < text_.size() && text_[position_] == ']') {
      ++position_;
      return true;
    }
    for (;;) {
      Tjson item;
      if (!value(item, depth + 1)) return false;
      out.items.push_back(std::move(item));
      skipspace();
      if (position_ < text_.size() && text_[position_] == ',') {
        ++position_;
        continue;
      }
      if (position_ < text_.size() && text_[position_] == ']') {
        ++position_;
        return true;
      }
      return fail("expected ',' or ']'");
    }
  }

  bool hex4(unsigned& code) {
    if (position_ + 4 > text_.size()) return fail("short \\u escape");
    const auto [end, error] = std::from_chars(text_.data() + position_, text_.data() + position_ + 4, code, 16);
    if (error != std::errc() || end != text_.data() + position_ + 4) return fail("bad \\u escape");
    position_ += 4;
    return true;
  }

  bool string(std::string& out) {
    ++position_;  // opening quote
    while (position_ < text_.size()) {
      const char c = text_[position_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (position_ >= text_.size()) break;
      const char e = text_[position_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code = 0;
          if (!hex4(code)) return false;
          // A surrogate pair makes one code point; a half without its partner becomes U+FFFD.
          if (code >= 0xD800 && code < 0xDC00 && text_.substr(position_, 2) == "\\u") {
            position_ += 2;
            unsigned low = 0;
            if (!hex4(low)) return false;
            if (low >= 0xDC00 && low < 0xE000) {
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else {
              appendutf8(out, code);
              code = low;
            }
          }
          appendutf8(out, code);
          break;
        }
        default: return fail("bad escape");
      }
    }
    return fail("unterminated string");
  }

  bool number(Tjson& out) {
    out.kind = Tjson::number;
    const char* begin = text_.data() + position_;
    const auto [end, error] = std::from_chars(begin, text_.data() + text_.size(), out.value);
    if (end == begin || error != std::errc()) return fail("bad number");
    position_ += static_cast<std::size_t>(end - begin);
    return true;
  }

  std::string_view text_;
  std::size_t position_ = 0;
  std::string error_;
};

}  // namespace

const Tjson* Tjson::find(std::string_view key) const {
  if (kind != object) return nullptr;
  for (std::size_t i = 0; i < keys.size() && i < items.size(); ++i)
    if (keys[i] == key) return &items[i];
  return nullptr;
}

bool parsejson(std::string_view text, Tjson& out, std::string& error) {
  out = Tjson{};
  return Tparser(text).parse(out, error);
}

double jsonnumber(const Tjson& value) {
  if (value.kind == Tjson::number) return value.value;
  if (value.kind != Tjson::string) return std::numeric_limits<double>::quiet_NaN();
  std::string_view text = value.text;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (end == text.data() || error != std::errc()) return std::numeric_limits<double>::quiet_NaN();
  return number;
}

std::string jsontext(const Tjson& value) { return value.kind == Tjson::string ? value.text : std::string(); }
