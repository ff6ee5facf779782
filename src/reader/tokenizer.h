// The tokenizer: cuts the character stream into tokens.
//
// Tokens are the delimiters "(", ")", ".", "'", decimal numbers (an
// optional "-" directly followed by digits) and names: any run of other
// characters up to white space or a delimiter.  There is one token for the
// whole process; every call of `get_token` overwrites it, writing only the
// fields its kind uses.
#pragma once

#include <cstdint>

#include "base/limits.h"

namespace lisp {

struct token_t {
  char kind;          // '(' ')' '.' '\'' 'N' (number) or 'S' (name)
  char* name;         // a name token's text, in `sym`
  std::int32_t number;  // a number token's value, wrapped to 32 bits
};

extern token_t token;
extern char sym[symbol_name_size];  // the text of the last name token

// Reads the next token and returns `token`.  A name of more than 255
// characters is read whole and then raises "Symbol name too long".
token_t* get_token();

// True for the characters that end a name: white space and the delimiters.
bool ends_name(char c);

}  // namespace lisp
