// The generator's JSON inputs (published element lists), read with nlohmann-json.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// Parses a whole JSON text. False with the library's message on malformed input. A lone half of a UTF-16
// surrogate pair in a string escape (which the library refuses) reads as U+FFFD, as a broken character of
// the published lists should.
bool parsejson(std::string_view text, nlohmann::json& out, std::string& error);

// A number given as a JSON number or as a string holding one; NaN for null, empty or other values.
double jsonnumber(const nlohmann::json& value);
// A string value; empty for anything else.
std::string jsontext(const nlohmann::json& value);
