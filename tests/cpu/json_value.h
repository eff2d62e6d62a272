// A small reader of JSON text, enough for the 68000 test vectors.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct JsonValue {
  enum Kind { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
  int64_t number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> fields;

  // The field of an object, or a null value when it is missing.
  const JsonValue& operator[](const std::string& name) const;
  const JsonValue& operator[](size_t i) const { return items.at(i); }
  size_t size() const { return items.size(); }
};

// Parses text into value; false with a message in error when the text is not JSON.
bool json_parse(const std::string& text, JsonValue& value, std::string& error);
