// The generator's JSON inputs, read with nlohmann-json.
#include "datagen/minorbodies/json.h"

#include <charconv>
#include <limits>

namespace {

int hexvalue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape at text[i] (the backslash), or -1 when there is none.
long escapedunit(std::string_view text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int digit = hexvalue(text[k]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool highhalf(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool lowhalf(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The text with every surrogate escape that is not part of a pair replaced by "\ufffd". Other escapes (an
// escaped backslash in particular) are copied as they are.
std::string mendsurrogates(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const long unit = escapedunit(text, i);
    if (unit < 0) {  // another escape: both characters as they are
      out += text[i];
      out += text[++i];
      continue;
    }
    if (highhalf(unit) && lowhalf(escapedunit(text, i + 6))) {
      out.append(text.substr(i, 12));
      i += 11;
    } else {
      out += (highhalf(unit) || lowhalf(unit)) ? std::string_view("\\ufffd") : text.substr(i, 6);
      i += 5;
    }
  }
  return out;
}

}  // namespace

bool parsejson(std::string_view text, nlohmann::json& out, std::string& error) {
  try {
    out = nlohmann::json::parse(mendsurrogates(text));
  } catch (const nlohmann::json::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

double jsonnumber(const nlohmann::json& value) {
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return std::numeric_limits<double>::quiet_NaN();
  std::string_view text = value.get_ref<const std::string&>();
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double number = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (end == text.data() || failure != std::errc()) return std::numeric_limits<double>::quiet_NaN();
  return number;
}

std::string jsontext(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}
