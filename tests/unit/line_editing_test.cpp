// What line editing at a terminal rests on, without a terminal: the bytes
// of a line as wide characters and back, completion, the history file.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/limits.h"
#include "host/native/completion.h"
#include "host/native/history_file.h"
#include "host/native/wide_text.h"

namespace lisp::testing {
namespace {

using strings = std::vector<std::string>;

// A fresh folder, removed with what it holds when the test ends.
class temporary_folder {
 public:
  temporary_folder() {
    char name[] = "/tmp/lisp_test_XXXXXX";
    path_ = mkdtemp(name);
  }
  ~temporary_folder() {
    const std::string command = "rm -rf '" + path_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- Wide characters ----

class wide_text_test : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_CTYPE, GetParam()), nullptr) << GetParam();
  }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_P(wide_text_test, every_byte_comes_back) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(bytes_from_wide(wide_from_bytes(one)), one) << b;
    EXPECT_EQ(wide_from_bytes(one).size(), 1u) << b;
    all += one;
  }
  EXPECT_EQ(bytes_from_wide(wide_from_bytes(all)), all);
  // Characters and pieces of characters, mixed at random.
  const std::string pieces[] = {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
                                "\xc3", "\xe2\x82", "\xed\xa0\x80", "\xc0\xaf",
                                "\xff", "a", "("};
  std::mt19937 random(12);
  for (int round = 0; round < 1000; ++round) {
    std::string text;
    for (int n = 0; n < 8; ++n) text += pieces[random() % std::size(pieces)];
    EXPECT_EQ(bytes_from_wide(wide_from_bytes(text)), text);
  }
}

INSTANTIATE_TEST_SUITE_P(locales, wide_text_test,
                         ::testing::Values("C", "C.UTF-8"));

TEST(wide_text, characters_of_the_locale_are_one_wide_character) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(wide_from_bytes("caf\xc3\xa9"), L"caf\u00e9");
  // A Latin-1 byte, and the start of a character cut short by "A".
  EXPECT_EQ(wide_from_bytes("caf\xe9").size(), 4u);
  EXPECT_NE(wide_from_bytes("caf\xe9"), L"caf\u00e9");
  EXPECT_EQ(wide_from_bytes("\xc3" "A").substr(1), L"A");
  // The decoder waits for the rest of a character, and gives the bytes
  // held back when there is no rest.
  wide_decoder decoder;
  std::wstring out;
  decoder.put(0xc3, out);
  EXPECT_EQ(out, L"");
  decoder.put(0xa9, out);
  EXPECT_EQ(out, L"\u00e9");
  decoder.put(0xe2, out);
  decoder.finish(out);
  EXPECT_EQ(bytes_from_wide(out), "\xc3\xa9\xe2");
  std::setlocale(LC_CTYPE, "C");
}

// ---- Completion ----

void some_names(strings& names) {
  names.insert(names.end(), {"car", "cdr", "cons", "car", "nil", "+", "caf\xe9"});
}

TEST(completion, names_come_from_what_is_bound) {
  set_bound_names(some_names);
  struct row {
    const char* before;
    const char* typed;
    strings names;
  };
  const row rows[] = {
      {"(c", "c", {"caf\xe9", "car", "cdr", "cons"}},
      {"(car (co", "co", {"cons"}},
      {"'(a.ni", "ni", {"nil"}},
      {"(", "", {"+", "caf\xe9", "car", "cdr", "cons", "nil"}},
      {"(+", "+", {"+"}},
      {"(x", "x", {}},
      {"(+ 12", "12", {}},   // numbers are not names
      {"(- -1", "-1", {}},
      {"\\f", "\\f", {}},    // not yet a load command
  };
  for (const row& r : rows) {
    const completions c = complete(r.before);
    EXPECT_EQ(c.typed, r.typed) << r.before;
    EXPECT_EQ(c.names, r.names) << r.before;
    EXPECT_FALSE(c.file_names);
  }
  set_bound_names(nullptr);
  EXPECT_EQ(complete("(c").names, strings{});
}

TEST(completion, file_names_are_those_the_load_command_finds) {
  temporary_folder folder;
  for (const char* name : {"a.lisp", "ab.txt", "abc", ".hidden.lisp", "dir/x",
                           "dir/y.lisp", "d.d/x"}) {
    mkdir(folder.file("dir").c_str(), 0700);
    mkdir(folder.file("d.d").c_str(), 0700);
    write_file(folder.file(name), "1\n");
  }
  mkfifo(folder.file("fifo.lisp").c_str(), 0600);
  char* here = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  struct row {
    const char* before;
    const char* typed;
    strings names;
  };
  const row rows[] = {
      // abc would be looked for as abc.lisp, ab.txt is no load file;
      // hidden files only when asked for.
      {"\\f ", "", {"a.lisp", "d.d/", "dir/"}},
      {"\\f a", "a", {"a.lisp"}},
      {"\\f .h", ".h", {".hidden.lisp"}},
      {"\\f dir/", "", {"y.lisp"}},
      {"\\f d.d/", "", {}},
      {"\\f nowhere/", "", {}},
      {"\\f fi", "fi", {}},     // no regular file
  };
  for (const row& r : rows) {
    const completions c = complete(r.before);
    EXPECT_EQ(c.typed, r.typed) << r.before;
    EXPECT_EQ(c.names, r.names) << r.before;
    EXPECT_TRUE(c.file_names);
  }
  // A file that cannot be read, unless permissions do not hold (root).
  write_file("locked.lisp", "1\n");
  chmod("locked.lisp", 0);
  if (access("locked.lisp", R_OK) != 0) {
    EXPECT_EQ(complete("\\f lo").names, strings{});
  }
  ASSERT_EQ(chdir(here), 0);
  std::free(here);
}

TEST(completion, common_prefix_and_columns) {
  EXPECT_EQ(common_prefix({"cond", "cons"}), "con");
  EXPECT_EQ(common_prefix({"car", "cdr", "x"}), "");
  EXPECT_EQ(common_prefix({}), "");
  struct row {
    strings names;
    int width;
    const char* shown;
  };
  const row rows[] = {
      {{"a", "bb", "ccc"}, 80, "a    bb   ccc\n"},
      {{"a", "bb", "ccc"}, 10, "a    ccc\nbb\n"},  // down the columns
      {{"a", "bb", "ccc"}, 1, "a\nbb\nccc\n"},
      {{"caf\xc3\xa9", "x"}, 80, "caf\xc3\xa9  x\n"},  // é takes one column
      {{"a\x1b[2J"}, 80, "a?[2J\n"},
  };
  for (const row& r : rows) EXPECT_EQ(in_columns(r.names, r.width), r.shown);
}

// ---- The history file ----

class history_file_test : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    if (home != nullptr) saved_home = home;
    setenv("HOME", home_folder.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_home.empty()) {
      unsetenv("HOME");
    } else {
      setenv("HOME", saved_home.c_str(), 1);
    }
  }
  std::string path() const { return home_folder.file(history_file_name); }

  temporary_folder home_folder;
  std::string saved_home;
};

TEST_F(history_file_test, lines_are_kept_in_order_up_to_the_bound) {
  EXPECT_EQ(read_history_file(), strings{});
  add_to_history_file("(+ 1 2)");
  add_to_history_file("");
  add_to_history_file("two\nlines");
  add_to_history_file(std::string(history_line_size, 'x'));
  add_to_history_file(std::string(history_line_size - 1, 'y'));
  add_to_history_file("caf\xe9 \xff");
  EXPECT_EQ(read_history_file(),
            (strings{"(+ 1 2)", std::string(history_line_size - 1, 'y'), "caf\xe9 \xff"}));
  struct stat info;
  ASSERT_EQ(stat(path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);  // nobody else's to read

  strings expected;
  for (int i = 0; i < history_file_lines + 5; ++i) {
    const std::string line = "(line " + std::to_string(i) + ")";
    add_to_history_file(line);
    expected.push_back(line);
  }
  expected.erase(expected.begin(), expected.begin() + 5);
  EXPECT_EQ(read_history_file(), expected);
  EXPECT_EQ(file_text(path()).size(), [&] {
    std::size_t size = 0;
    for (const std::string& line : expected) size += line.size() + 1;
    return size;
  }());
}

TEST_F(history_file_test, a_file_of_something_else_gives_way) {
  // Far more than a history of full lines: only its end is read, and the
  // line cut at the start of that end is left out.
  write_file(path(), std::string(8 << 20, 'x') + "\n(+ 1 2)\nunended");
  EXPECT_EQ(read_history_file(), (strings{"(+ 1 2)", "unended"}));
  add_to_history_file("(+ 3 4)");
  EXPECT_EQ(file_text(path()), "(+ 1 2)\nunended\n(+ 3 4)\n");
}

// Sessions at the same time, each in a process of its own, lose no line of
// each other's, also when the file is full and written again.
TEST_F(history_file_test, sessions_at_once_lose_nothing) {
  constexpr int sessions = 4;
  for (const int lines_each : {200, 400}) {
    unlink(path().c_str());
    std::vector<pid_t> children;
    for (int s = 0; s < sessions; ++s) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        for (int i = 0; i < lines_each; ++i) {
          add_to_history_file("(session " + std::to_string(s) + " " + std::to_string(i) + ")");
        }
        _exit(0);
      }
      children.push_back(child);
    }
    for (const pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const strings lines = read_history_file();
    const int written = sessions * lines_each;
    ASSERT_EQ(static_cast<int>(lines.size()), std::min(written, history_file_lines));
    // The file holds the last lines written: of each session, its newest
    // lines in their order, with no gap.  Until the file is full, all.
    int count[sessions] = {};
    int last[sessions];
    for (int s = 0; s < sessions; ++s) last[s] = -1;
    for (const std::string& line : lines) {
      int s = -1;
      int i = -1;
      ASSERT_EQ(std::sscanf(line.c_str(), "(session %d %d)", &s, &i), 2) << line;
      ASSERT_TRUE(s >= 0 && s < sessions) << line;
      if (last[s] >= 0) {
        EXPECT_EQ(i, last[s] + 1) << line;
      }
      last[s] = i;
      ++count[s];
    }
    for (int s = 0; s < sessions; ++s) {
      if (count[s] > 0) {
        EXPECT_EQ(last[s], lines_each - 1) << s;
      }
      if (written <= history_file_lines) {
        EXPECT_EQ(count[s], lines_each) << s;
      }
    }
  }
}

// A full file is replaced by a new one written beside it.  What a session
// ended during a rewrite left there is not followed, if it is a link, and
// gives way; what cannot give way (a folder, another user's file) stays,
// and the new file gets a name of its own.
TEST_F(history_file_test, a_full_file_is_replaced_whole) {
  std::string full;
  for (int i = 0; i < history_file_lines; ++i) full += "(+ 0 " + std::to_string(i) + ")\n";
  const std::string beside = path() + ".new";
  const std::string victim = home_folder.file("victim");
  write_file(victim, "kept\n");

  write_file(path(), full);
  ASSERT_EQ(chmod(path().c_str(), 0640), 0);
  ASSERT_EQ(symlink(victim.c_str(), beside.c_str()), 0);
  add_to_history_file("(+ 20 22)");
  EXPECT_EQ(file_text(path()), full.substr(full.find('\n') + 1) + "(+ 20 22)\n");
  struct stat info;
  ASSERT_EQ(stat(path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // the old file's mode
  EXPECT_EQ(file_text(victim), "kept\n");
  EXPECT_NE(lstat(beside.c_str(), &info), 0);

  const auto names = [&] {
    strings found;
    DIR* folder = opendir(home_folder.path().c_str());
    while (const dirent* entry = readdir(folder)) {
      if (entry->d_name[0] != '.' || std::strlen(entry->d_name) > 2) found.push_back(entry->d_name);
    }
    closedir(folder);
    std::sort(found.begin(), found.end());
    return found;
  };
  const strings blocked_by = {".lisp_history", ".lisp_history.lock", ".lisp_history.new",
                              "victim"};
  write_file(path(), full);
  ASSERT_EQ(mkdir(beside.c_str(), 0700), 0);  // cannot give way
  add_to_history_file("(+ 20 22)");
  EXPECT_EQ(file_text(path()), full.substr(full.find('\n') + 1) + "(+ 20 22)\n");
  EXPECT_EQ(names(), blocked_by);
  ASSERT_EQ(rmdir(beside.c_str()), 0);
  if (geteuid() == 0) {  // a file of another user's
    write_file(beside, "theirs\n");
    ASSERT_EQ(chown(beside.c_str(), 65534, 65534), 0);
    write_file(path(), full);
    add_to_history_file("(+ 20 23)");
    EXPECT_EQ(file_text(path()), full.substr(full.find('\n') + 1) + "(+ 20 23)\n");
    EXPECT_EQ(file_text(beside), "theirs\n");
    EXPECT_EQ(names(), blocked_by);
  }
}

// Whoever may read the history file cannot hold up its owner: a lock
// that another process holds on the file itself, for as long as it likes,
// keeps no line out of it.
TEST_F(history_file_test, a_reader_cannot_hold_the_lock) {
  write_file(path(), "(+ 1 2)\n");
  for (const int held : {LOCK_SH, LOCK_EX}) {
    const int reader = open(path().c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(flock(reader, held), 0);
    add_to_history_file("(+ 3 4)");
    EXPECT_EQ(read_history_file(), (strings{"(+ 1 2)", "(+ 3 4)"}));
    close(reader);
    write_file(path(), "(+ 1 2)\n");
  }
  struct stat info;
  ASSERT_EQ(stat(home_folder.file(history_lock_name).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A home folder of another user's (HOME kept under sudo -E) is not used
// at all: no file is made there, read or written.
TEST_F(history_file_test, a_home_of_someone_else_is_left_alone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a folder of another user's";
  ASSERT_EQ(chown(home_folder.path().c_str(), 65534, 65534), 0);
  add_to_history_file("(+ 1 2)");
  EXPECT_NE(access(path().c_str(), F_OK), 0);
  write_file(path(), "(+ 5 6)\n");
  EXPECT_EQ(read_history_file(), strings{});
  add_to_history_file("(+ 1 2)");
  EXPECT_EQ(file_text(path()), "(+ 5 6)\n");
  ASSERT_EQ(chown(home_folder.path().c_str(), 0, 0), 0);
}

TEST_F(history_file_test, no_home_no_history) {
  for (const char* home : {"", "relative", "/nonexistent/home", "/dev/null"}) {
    setenv("HOME", home, 1);
    add_to_history_file("(+ 1 2)");
    EXPECT_EQ(read_history_file(), strings{}) << home;
  }
  unsetenv("HOME");
  add_to_history_file("(+ 1 2)");
  EXPECT_EQ(read_history_file(), strings{});
}

}  // namespace
}  // namespace lisp::testing
