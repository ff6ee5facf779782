#include "reader/place.h"

#include <cstring>

#include "base/limits.h"
#include "reader/input.h"

namespace lisp {

namespace {

enum class reading {
  idle,     // no expression is being read
  waiting,  // one is, and its first token has not begun
  open,     // one is, and its first token has begun
};

reading state = reading::idle;
source_place recorded{nullptr, 0};
int depth = 0;

// The name of a file that a recorded place names after input has moved on
// to another load file.
char kept_name[load_name_size];

}  // namespace

source_place expression_place() { return recorded; }

int open_parentheses() { return depth; }

bool expression_open() { return state == reading::open; }

expression_reading::expression_reading() {
  state = reading::waiting;
  depth = 0;
}

expression_reading::~expression_reading() {
  depth = 0;
  // Left before any token: an error in fetching a line, such as a load
  // command's, is placed where reading stood.
  if (state == reading::waiting) recorded = input_place();
  state = reading::idle;
}

void token_begins() {
  if (state == reading::waiting) {
    state = reading::open;
    recorded = input_place();
  }
}

void parenthesis_opened() { ++depth; }

void parenthesis_closed() { --depth; }

void keep_place_file_name() {
  if (recorded.file != nullptr && recorded.file != kept_name) {
    std::strncpy(kept_name, recorded.file, sizeof kept_name - 1);
    kept_name[sizeof kept_name - 1] = 0;
    recorded.file = kept_name;
  }
}

}  // namespace lisp
