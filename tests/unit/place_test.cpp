// The place of what is read: the line where an expression begins, in a load
// file or on the console, and the parentheses open while it is read.

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixture.h"
#include "reader/input.h"
#include "reader/place.h"
#include "reader/reader.h"

namespace lisp::testing {
namespace {

// Console input from text for as long as it lives: standard input is a
// pipe holding it, and the prompts go nowhere.  The text must fit a pipe.
class console_input {
 public:
  explicit console_input(const std::string& text) {
    std::fflush(stdout);
    saved_in = dup(STDIN_FILENO);
    saved_out = dup(STDOUT_FILENO);
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    EXPECT_EQ(write(ends[1], text.data(), text.size()),
              static_cast<ssize_t>(text.size()));
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    close(nowhere);
    __fpurge(stdin);
    std::clearerr(stdin);
  }
  ~console_input() {
    std::fflush(stdout);
    dup2(saved_in, STDIN_FILENO);
    dup2(saved_out, STDOUT_FILENO);
    close(saved_in);
    close(saved_out);
    __fpurge(stdin);
    std::clearerr(stdin);
  }
  console_input(const console_input&) = delete;
  console_input& operator=(const console_input&) = delete;

 private:
  int saved_in;
  int saved_out;
};

// A load file holding text for as long as it lives; its name ends in
// ".lisp", so that it is opened as named.
class load_file {
 public:
  explicit load_file(const std::string& text) {
    char name[] = "/tmp/lisp_place_XXXXXX.lisp";
    const int fd = mkstemps(name, 5);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()),
              static_cast<ssize_t>(text.size()));
    close(fd);
    path = name;
  }
  ~load_file() { std::remove(path.c_str()); }
  load_file(const load_file&) = delete;
  load_file& operator=(const load_file&) = delete;

  std::string path;
};

// A place as text: "file:line", or "console:line" counted from base.
std::string where(source_place at, int base = 0) {
  if (at.file == nullptr) return "console:" + std::to_string(at.line - base);
  return std::string(at.file) + ":" + std::to_string(at.line);
}

// What the unfinished-load handler was told: the place and the
// parentheses open then.
std::vector<std::string> unfinished;

void record_unfinished(source_place began) {
  unfinished.push_back(where(began) + " open " +
                       std::to_string(open_parentheses()));
}

class place_test : public interpreter_test {
 protected:
  void SetUp() override {
    interpreter_test::SetUp();
    unfinished.clear();
    set_unfinished_load_handler(record_unfinished);
    base = input_place().line;
  }
  void TearDown() override { set_unfinished_load_handler(nullptr); }

  // Reads one expression; its printed form, or the error's message.
  std::string next() {
    try {
      return printed(read_e());
    } catch (const lisp_error&) {
      return std::string("ERROR: ") + error_message;
    }
  }

  // Reads one expression and gives it with its place.
  std::string next_placed() {
    const std::string e = next();
    return e + " @" + where(expression_place(), base);
  }

  int base = 0;  // console lines read before the test
};

TEST_F(place_test, expressions_spanning_lines_in_a_load_file) {
  const load_file f(
      "; line 1\n"
      "(a\n"
      "  b)\n"
      "\n"
      "   c\n"
      "(d (e\n"
      ";; inside\n"
      "  f) g)\n" +
      std::string(1500, ' ') + "h\n"  // one line, read in two pieces
      "i\n");
  const std::string p = f.path;
  open_load_file(p.c_str());
  EXPECT_EQ(next_placed(), "(a b) @" + p + ":2");
  EXPECT_EQ(next_placed(), "c @" + p + ":5");
  EXPECT_EQ(open_parentheses(), 0);
  EXPECT_EQ(next_placed(), "(d (e f) g) @" + p + ":6");
  EXPECT_EQ(next_placed(), "h @" + p + ":9");
  EXPECT_EQ(next_placed(), "i @" + p + ":10");
  const console_input console("x\n");
  EXPECT_EQ(next_placed(), "x @console:1");
  EXPECT_EQ(unfinished, std::vector<std::string>{});
}

TEST_F(place_test, expressions_spanning_lines_on_the_console) {
  // A line longer than a piece is one line: x and y are on lines 4 and 5.
  const console_input console("(a\nb)\n\n  c\n" + std::string(1500, ' ') +
                              "x\ny z\n");
  EXPECT_EQ(next_placed(), "(a b) @console:1");
  EXPECT_EQ(next_placed(), "c @console:4");
  EXPECT_EQ(next_placed(), "x @console:5");
  EXPECT_EQ(next_placed(), "y @console:6");  // the rest of a line is dropped
  EXPECT_THROW(read_e(), end_of_input);
}

TEST_F(place_test, after_an_error) {
  {
    // The rest of a line that raised an error is read on.
    const console_input console("(a . b c)\n\n d\n");
    EXPECT_EQ(next_placed(), "ERROR: ) required after 'b' @console:1");
    EXPECT_EQ(open_parentheses(), 0);
    EXPECT_EQ(next_placed(), "ERROR: Unexpected ')' @console:1");
    EXPECT_EQ(next_placed(), "d @console:3");
  }
  const load_file f("(a\n . b c)\nd\n" + std::string(300, 'n') + "\n");
  const std::string p = f.path;
  open_load_file(p.c_str());
  EXPECT_EQ(next_placed(), "ERROR: ) required after 'b' @" + p + ":1");
  EXPECT_EQ(next_placed(), "ERROR: Unexpected ')' @" + p + ":2");
  EXPECT_EQ(next_placed(), "d @" + p + ":3");
  EXPECT_EQ(next_placed(), "ERROR: Symbol name too long @" + p + ":4");
}

TEST_F(place_test, a_failed_load_command_is_placed_on_its_line) {
  const console_input console("a\n\\f /nonexistent/place\nb\n");
  EXPECT_EQ(next_placed(), "a @console:1");
  EXPECT_EQ(next_placed(),
            "ERROR: File not found  '/nonexistent/place.lisp' @console:2");
  EXPECT_EQ(next_placed(), "b @console:3");
}

TEST_F(place_test, after_a_load_ends) {
  const load_file f("a\n(b\n c)\n");
  const std::string p = f.path;
  // The load command is a console line; the file's lines do not count
  // among the console's.
  const console_input console("\\f " + p + "\n\n  z\n");
  EXPECT_EQ(next_placed(), "a @" + p + ":1");
  EXPECT_EQ(next_placed(), "(b c) @" + p + ":2");
  EXPECT_EQ(next_placed(), "z @console:3");
  EXPECT_EQ(unfinished, std::vector<std::string>{});
}

TEST_F(place_test, a_load_that_ends_inside_an_expression) {
  struct row {
    const char* file;     // ends inside its last expression
    const char* console;  // what completes it
    const char* read;
    int began;            // the line where it began
    int open;             // parentheses open when the file ended
  };
  const row rows[] = {
      {"a\n(b\n (c\n", "d))\n", "(b (c d))", 2, 2},
      {"'(x . \n", "y)\n", "(quote (x.y))", 1, 1},
      {"\n'\n", "q\n", "(quote q)", 2, 0},
      {"(+ 1 2)\nab", "c\n", "abc", 2, 0},  // a last line without its break
  };
  for (const row& r : rows) {
    const load_file f(r.file);
    const std::string p = f.path;
    unfinished.clear();
    const console_input console(std::string("\\f ") + p + "\n" + r.console);
    std::string e;
    do {
      e = next();
    } while (unfinished.empty() && input_place().file != nullptr);
    EXPECT_EQ(e, r.read) << r.file;
    EXPECT_EQ(where(expression_place()), p + ":" + std::to_string(r.began))
        << r.file;
    EXPECT_EQ(unfinished, std::vector<std::string>{
                              p + ":" + std::to_string(r.began) + " open " +
                              std::to_string(r.open)})
        << r.file;
    EXPECT_EQ(open_parentheses(), 0);
  }
}

TEST_F(place_test, the_name_of_a_file_left_stays_with_the_place) {
  const load_file first("(a\n");
  const load_file second("b)\n");
  const console_input console("\\f " + first.path + "\n\\f " + second.path +
                              "\n");
  EXPECT_EQ(next(), "(a b)");
  EXPECT_EQ(where(expression_place()), first.path + ":1");
  EXPECT_EQ(where(input_place()), second.path + ":1");
}

TEST_F(place_test, parentheses_open_while_reading) {
  // What the console handler sees is taken at the line where the file
  // ends, inside the expression.
  const struct {
    const char* file;
    int open;
  } rows[] = {
      {"(((\n", 3},
      {"(a (b) (c\n", 2},
      {"((a . b)\n", 1},
      {"(()\n", 1},
  };
  for (const auto& r : rows) {
    const load_file f(r.file);
    unfinished.clear();
    const console_input console(std::string("\\f ") + f.path + "\n" +
                                std::string(static_cast<std::size_t>(r.open), ')') +
                                "\n");
    next();
    ASSERT_EQ(unfinished.size(), 1u) << r.file;
    EXPECT_EQ(unfinished[0], f.path + ":1 open " + std::to_string(r.open));
    EXPECT_EQ(open_parentheses(), 0);
  }
}

}  // namespace
}  // namespace lisp::testing
