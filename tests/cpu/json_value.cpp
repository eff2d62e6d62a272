/*
 * Turns JSON text into a tree of JsonValue by recursive descent. json_parse clears the result and
 * hands it to a Parser, which moves one offset through the text while value and parse_value call
 * each other for nested arrays and objects. A failure returns false all the way up, and the offset
 * reached goes into the error message; the result may then be partly filled.
 */
#include "json_value.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Shared result for missing fields. It has no fields itself, so chained lookups keep returning it.
const JsonValue null_value;

class Parser {
public:
  explicit Parser(const std::string& t) : text(t) {}

  bool parse(JsonValue& v, std::string& error)
  {
    // Only white space may follow the value: "1 x" fails at offset 2.
    if (!value(v) || (skip(), at != text.size())) {
      error = "bad JSON at offset " + std::to_string(at);
      return false;
    }
    return true;
  }

private:
  // A reference, so the text must outlive the parser.
  const std::string& text;
  size_t at = 0;
  int depth = 0;

  void skip()
  {
    while (at < text.size() && isspace((unsigned char)text[at]))
      at++;
  }

  bool eat(char c)
  {
    skip();
    if (at < text.size() && text[at] == c) {
      at++;
      return true;
    }
    return false;
  }

  bool literal(const char* word)
  {
    size_t n = strlen(word);
    // A word cut off by the end of the text compares unequal.
    if (text.compare(at, n, word) != 0)
      return false;
    at += n;
    return true;
  }

  bool string(std::string& out)
  {
    if (!eat('"'))
      return false;
    while (at < text.size() && text[at] != '"') {
      char c = text[at++];
      if (c == '\\') {
        if (at >= text.size())
          return false;
        char e = text[at++];
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u':
          if (at + 4 > text.size())
            return false;
          // The escaped character is not decoded; one question mark stands in for it.
          out += '?';
          at += 4;
          break;
        default: out += e; break;
        }
      } else {
        out += c;
      }
    }
    return eat('"');
  }

  bool value(JsonValue& v)
  {
    // Limits the recursion, and so the stack used, to 64 nested values.
    if (++depth > 64)
      return false;
    bool ok = parse_value(v);
    depth--;
    return ok;
  }

  bool parse_value(JsonValue& v)
  {
    skip();
    if (at >= text.size())
      return false;
    char c = text[at];
    if (c == '[') {
      at++;
      v.kind = JsonValue::ARRAY;
      if (eat(']'))
        return true;
      do {
        v.items.emplace_back();
        if (!value(v.items.back()))
          return false;
      } while (eat(','));
      return eat(']');
    }
    if (c == '{') {
      at++;
      v.kind = JsonValue::OBJECT;
      if (eat('}'))
        return true;
      do {
        std::string name;
        if (!string(name) || !eat(':') || !value(v.fields[name]))
          return false;
      } while (eat(','));
      return eat('}');
    }
    if (c == '"') {
      v.kind = JsonValue::STRING;
      return string(v.text);
    }
    if (c == 't' || c == 'f') {
      v.kind = JsonValue::BOOL;
      v.number = c == 't';
      return literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      v.kind = JsonValue::NUL;
      return literal("null");
    }
    const char* start = text.c_str() + at;
    char* end = nullptr;
    double d = strtod(start, &end);
    if (end == start)
      return false;
    v.kind = JsonValue::NUMBER;
    // The fraction is dropped: 2.75 is kept as 2.
    v.number = (int64_t)d;
    at += (size_t)(end - start);
    return true;
  }
};

} // namespace

const JsonValue& JsonValue::operator[](const std::string& name) const
{
  auto it = fields.find(name);
  return it == fields.end() ? null_value : it->second;
}

bool json_parse(const std::string& text, JsonValue& value, std::string& error)
{
  value = JsonValue();
  return Parser(text).parse(value, error);
}
