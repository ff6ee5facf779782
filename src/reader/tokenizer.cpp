#include "reader/tokenizer.h"

#include "base/error.h"
#include "reader/input.h"
#include "reader/place.h"

namespace lisp {

token_t token{0, nullptr, 0};
char sym[symbol_name_size];

namespace {

// The classes are spelled out rather than taken from <cctype>, so that they
// do not depend on the locale or on the signedness of char.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_delimiter(char c) {
  return c == '(' || c == ')' || c == '.' || c == '\'';
}

token_t* number_token(char first) {
  // 32-bit arithmetic that wraps, done unsigned so that it is defined.
  std::uint32_t value = static_cast<std::uint32_t>(first - '0');
  char c;
  while (is_digit(c = get_one_char())) {
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  unget_one_char(c);
  token.kind = 'N';
  token.number = static_cast<std::int32_t>(value);
  return &token;
}

token_t* name_token(char first) {
  std::size_t length = 0;
  bool too_long = false;
  char c = first;
  do {
    if (length < symbol_name_size - 1) {
      sym[length++] = c;
    } else {
      too_long = true;
    }
    c = get_one_char();
  } while (!ends_name(c));
  sym[length] = 0;
  unget_one_char(c);
  if (too_long) throw_error("Symbol name too long");
  token.kind = 'S';
  token.name = sym;
  return &token;
}

}  // namespace

token_t* get_token() {
  char c;
  do {
    c = get_one_char();
  } while (is_space(c));
  token_begins();
  if (is_delimiter(c)) {
    token.kind = c;
    return &token;
  }
  if (is_digit(c)) return number_token(c);
  if (c == '-') {
    const char next = get_one_char();
    if (is_digit(next)) {
      token_t* t = number_token(next);
      t->number = static_cast<std::int32_t>(
          0u - static_cast<std::uint32_t>(t->number));
      return t;
    }
    unget_one_char(next);
  }
  return name_token(c);
}

bool ends_name(char c) { return is_space(c) || is_delimiter(c); }

}  // namespace lisp
