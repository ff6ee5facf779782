// The interpreter's output goes through the host's output function alone:
// this program links a definition that keeps what is written, and checks
// that values, error lines, prompts and self-check lines all come through
// it while nothing reaches standard output another way.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/error.h"
#include "base/host.h"
#include "eval/eval.h"
#include "fixture.h"
#include "printer/printer.h"
#include "reader/reader.h"
#include "selfcheck/selfcheck.h"

namespace lisp {

namespace {
std::string written;
}  // namespace

void write_output(const char* text, std::size_t n) { written.append(text, n); }

}  // namespace lisp

namespace lisp::testing {
namespace {

class output_test : public interpreter_test {};

// Standard input and output as files of this test.
TEST_F(output_test, every_line_comes_through_the_host) {
  std::FILE* input = std::tmpfile();
  std::FILE* output = std::tmpfile();
  ASSERT_NE(input, nullptr);
  ASSERT_NE(output, nullptr);
  std::fputs("(cons 1 2)\nzz\n", input);
  std::rewind(input);
  std::fflush(stdout);
  const int saved_output = dup(1);
  ASSERT_EQ(dup2(fileno(input), 0), 0);
  ASSERT_EQ(dup2(fileno(output), 1), 1);

  written.clear();
  print_e(eval(read_e(), nil));
  try {
    eval(read_e(), nil);
  } catch (const lisp_error&) {
    error_print();
  }
  assert_str_eq("a", "a", "label");
  write_formatted("%s %d\n", std::string(3000, 'x').c_str(), 7);
  std::fflush(stdout);
  const long direct = std::ftell(output);
  dup2(saved_output, 1);

  const std::string lines =
      "lisp> (1.2)\nlisp> ** ERROR : Undefined symbol 'zz'\n\n label --  OK\n";
  EXPECT_EQ(written.substr(0, lines.size()), lines);
  // A formatted line longer than any buffer comes through whole.
  std::string long_line(3000, 'x');
  long_line.append(" 7\n");
  EXPECT_EQ(written.substr(lines.size()), long_line);
  EXPECT_EQ(direct, 0) << "written to standard output directly";
}

}  // namespace
}  // namespace lisp::testing
