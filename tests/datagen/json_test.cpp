// The JSON reading of the minor-body generator: string escapes, including broken surrogate pairs, and
// malformed input.
#include <gtest/gtest.h>

#include <string>

#include "datagen/minorbodies/json.h"

namespace {

// The UTF-8 text of a one-string JSON document, or "<error>" when it does not parse.
std::string parsedtext(const std::string& json) {
  nlohmann::json value;
  std::string error;
  if (!parsejson(json, value, error)) return "<error>";
  return jsontext(value);
}

TEST(Json, StringEscapesBecomeUtf8) {
  struct Tcase {
    const char* json;
    const char* utf8;
  };
  const Tcase cases[] = {
      {R"("Ceres")", "Ceres"},
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("\t\n")", "\t\n"},
      {R"("\u00e8")", "\xC3\xA8"},                    // è
      {R"("\u20ac")", "\xE2\x82\xAC"},                // euro sign
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},      // a pair: U+1F600
      {R"("\ud800x")", "\xEF\xBF\xBDx"},              // a high half alone
      {R"("\ud800\u0041")", "\xEF\xBF\xBD" "A"},      // a high half before a letter
      {R"("\ud800\ud800")", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // two high halves
      {R"("\udc00")", "\xEF\xBF\xBD"},                // a low half alone
      {R"("\u12")", "<error>"},
      {R"("\q")", "<error>"},
      {R"("open)", "<error>"},
  };
  for (const Tcase& c : cases) EXPECT_EQ(parsedtext(c.json), c.utf8) << c.json;
}

}  // namespace
