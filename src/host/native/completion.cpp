#include "host/native/completion.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "base/limits.h"
#include "reader/tokenizer.h"

namespace lisp {

namespace {

bound_names names_bound = nullptr;

// The longest file name a load command can take: the command, its newline
// included, must fit in one console line.
constexpr std::size_t longest_load_name =
    line_read_size - 1 - (sizeof load_marker - 1) - 1;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void sort_names(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

// The bound names that continue the name at the end of text.
completions name_completions(std::string_view text) {
  completions c;
  std::size_t start = text.size();
  while (start > 0 && !ends_name(text[start - 1])) --start;
  c.typed = text.substr(start);
  const std::string_view word = c.typed;
  const bool number = !word.empty() &&
                      (is_digit(word[0]) ||
                       (word[0] == '-' && word.size() > 1 && is_digit(word[1])));
  if (number || names_bound == nullptr) return c;
  std::vector<std::string> bound;
  names_bound(bound);
  for (std::string& name : bound) {
    if (name.starts_with(word)) c.names.push_back(std::move(name));
  }
  sort_names(c.names);
  return c;
}

// The files and folders that continue the load command's file name.
completions file_completions(std::string_view name) {
  completions c;
  c.file_names = true;
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string folder(name.substr(0, base));
  c.typed = name.substr(base);
  // Closed however the search ends, also when memory for the names runs
  // out: a descriptor is never left behind.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(
      opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (dir == nullptr) return c;
  while (const dirent* entry_info = readdir(dir.get())) {
    const std::string_view entry = entry_info->d_name;
    if (entry == "." || entry == ".." || !entry.starts_with(c.typed)) continue;
    // Hidden files only when the name typed so far asks for them.
    if (entry[0] == '.' && !c.typed.starts_with('.')) continue;
    const std::string path = folder + std::string(entry);
    // A line break would end the name early.
    if (path.size() > longest_load_name ||
        path.find_first_of("\r\n") != std::string::npos) {
      continue;
    }
    struct stat info;
    if (stat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      c.names.push_back(std::string(entry) + "/");
    } else if (S_ISREG(info.st_mode) && entry.ends_with(load_suffix) &&
               access(path.c_str(), R_OK) == 0) {
      c.names.emplace_back(entry);
    }
  }
  sort_names(c.names);
  return c;
}

// The columns a name takes on the screen: one per character, counting the
// bytes that do not continue a UTF-8 character.
std::size_t shown_width(std::string_view name) {
  return static_cast<std::size_t>(std::count_if(name.begin(), name.end(), [](char b) {
    return (static_cast<unsigned char>(b) & 0xc0) != 0x80;
  }));
}

}  // namespace

void set_bound_names(bound_names source) { names_bound = source; }

completions complete(std::string_view before_cursor) {
  const std::string_view marker(load_marker, sizeof load_marker - 1);
  if (before_cursor.starts_with(marker)) {
    return file_completions(before_cursor.substr(marker.size()));
  }
  return name_completions(before_cursor);
}

std::string common_prefix(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  std::string_view prefix = names.front();
  for (const std::string& name : names) {
    const auto end = std::mismatch(prefix.begin(), prefix.end(), name.begin(), name.end());
    prefix = prefix.substr(0, static_cast<std::size_t>(end.first - prefix.begin()));
  }
  return std::string(prefix);
}

std::string in_columns(const std::vector<std::string>& names, int width) {
  if (names.empty()) return {};
  std::size_t widest = 0;
  for (const std::string& name : names) widest = std::max(widest, shown_width(name));
  // Two blanks between columns; the last column needs none, and the last
  // place of a row stays free, where some terminals would wrap.
  const std::size_t column = widest + 2;
  const std::size_t room = width > 1 ? static_cast<std::size_t>(width) + 1 : 1;
  const std::size_t per_row = std::max<std::size_t>(1, room / column);
  const std::size_t rows = (names.size() + per_row - 1) / per_row;
  std::string text;
  // Down the columns, as a listing of files runs.
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t i = row; i < names.size(); i += rows) {
      std::string shown = names[i];
      for (char& b : shown) {
        if (static_cast<unsigned char>(b) < 0x20 || b == 0x7f) b = '?';
      }
      text += shown;
      if (i + rows < names.size()) text.append(column - shown_width(shown), ' ');
    }
    text += '\n';
  }
  return text;
}

}  // namespace lisp
