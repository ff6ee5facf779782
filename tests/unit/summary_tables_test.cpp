// Every built-in bound at start-up has its row in the summary table of the
// manual page and in that of the tutorial, so that a new built-in cannot
// be added without its documentation.

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "eval/lookup.h"
#include "fixture.h"
#include "memory/list.h"
#include "memory/store.h"
#include "memory/symbols.h"

namespace lisp::testing {
namespace {

class summary_tables_test : public interpreter_test {};

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names of the manual page's table rows: a row is a line of
// tab-separated fields whose second is the arguments (a count or "any")
// and whose third opens a text block; its first holds the names, separated
// by blanks, with the escape \- for -.
std::set<std::string> manual_names(const std::string& page) {
  std::set<std::string> names;
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::size_t tab2 = line.find('\t', tab + 1);
    if (tab2 == std::string::npos || line.compare(tab2 + 1, 2, "T{") != 0) {
      continue;
    }
    std::istringstream first(line.substr(0, tab));
    for (std::string name; first >> name;) {
      if (name.rfind("\\-", 0) == 0) name = "-" + name.substr(2);
      names.insert(name);
    }
  }
  return names;
}

// The names of the rows of the tutorial's summary table, the pipe table
// whose last two columns are headed "example" and "value": the `code`
// names of each row's first cell.
std::set<std::string> tutorial_names(const std::string& text) {
  std::set<std::string> names;
  std::istringstream lines(text);
  bool in_table = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("|", 0) != 0) {
      in_table = false;
      continue;
    }
    if (line.find("| example | value |") != std::string::npos) {
      in_table = true;
      continue;
    }
    if (!in_table || line.rfind("|---", 0) == 0) continue;
    const std::string first = line.substr(1, line.find('|', 1) - 1);
    for (std::size_t at = first.find('`'); at != std::string::npos;) {
      const std::size_t end = first.find('`', at + 1);
      if (end == std::string::npos) break;
      names.insert(first.substr(at + 1, end - at - 1));
      at = first.find('`', end + 1);
    }
  }
  return names;
}

TEST_F(summary_tables_test, every_built_in_has_a_row_in_both) {
  std::set<std::string> built_ins;
  for (list_walk w(top_env); !w.done(); w.next()) {
    const cell value = cdr(w.element());
    if (is_pair(value) && (car(value) == func_sym || car(value) == sform_sym)) {
      built_ins.insert(symbol_name(car(w.element())));
    }
  }
  EXPECT_GE(built_ins.size(), 19u);  // the start-up table was read
  const std::string source = LISP_SOURCE_DIR;
  const std::set<std::string> manual =
      manual_names(file_text(source + "/man/lisp.1"));
  const std::set<std::string> tutorial =
      tutorial_names(file_text(source + "/docs/tutorial.md"));
  for (const std::string& name : built_ins) {
    EXPECT_EQ(manual.count(name), 1u) << name << " in man/lisp.1";
    EXPECT_EQ(tutorial.count(name), 1u) << name << " in docs/tutorial.md";
  }
}

}  // namespace
}  // namespace lisp::testing
