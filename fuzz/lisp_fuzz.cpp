// The fuzz target: whole interpreter sessions on arbitrary bytes.
//
// An input is console input, optionally followed by the separator bytes
// NUL 0xFF and the content of the load file "f.lisp", which the console
// part can load with "\f f".  Each process works in a temporary folder of
// its own that holds f.lisp, a folder dir.d, and a copy of the folder named
// by the environment variable LISP_FUZZ_FILES if it is set.
//
// Every input runs twice.  Beyond crashes, hangs and sanitizer reports
// (which the engine catches), the harness stops at once when
//   - the two runs differ in output or exit status: a session must depend
//     on its input alone, never on what ran before it;
//   - a session leaves a file handle open;
//   - a session ends with a status other than 1, the only one the loop can
//     end with.
//
// The harness changes into its folder before the engine reads its corpus,
// so the engine must be given absolute paths.

#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "session.h"

namespace {

constexpr std::string_view separator{"\0\xff", 2};
constexpr char load_file_name[] = "f.lisp";

std::filesystem::path work_folder;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "lisp_fuzz: %s\n", what);
  std::abort();
}

// The open file descriptors.
std::set<int> open_handles() {
  std::set<int> handles;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) fail("cannot list /proc/self/fd");
  while (const dirent* entry = readdir(d)) {
    if (entry->d_name[0] != '.') handles.insert(std::atoi(entry->d_name));
  }
  handles.erase(dirfd(d));
  closedir(d);
  return handles;
}

// Standard input and output are in-memory files, rewritten for each run.
void redirect(int fd, const char* name) {
  const int m = memfd_create(name, 0);
  if (m < 0 || dup2(m, fd) != fd) fail("cannot make an in-memory file");
  close(m);
}

void write_all(int fd, std::string_view bytes) {
  if (ftruncate(fd, 0) != 0) fail("cannot truncate");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done,
                             static_cast<off_t>(done));
    if (n <= 0) fail("cannot write");
    done += static_cast<std::size_t>(n);
  }
}

void write_load_file(std::string_view content) {
  std::FILE* f = std::fopen(load_file_name, "wb");
  if (f == nullptr) fail("cannot write the load file");
  if (!content.empty() &&
      std::fwrite(content.data(), 1, content.size(), f) != content.size()) {
    fail("cannot write the load file");
  }
  std::fclose(f);
}

struct outcome {
  int status;
  std::string output;
  bool operator==(const outcome&) const = default;
};

outcome run_once(std::string_view console) {
  write_all(STDIN_FILENO, console);
  // A seek to a position that stdio still holds in its buffer would only
  // move within that buffer, old text and all.  Flushing an input stream
  // drops the buffer (the C library defines it so), and the seek then
  // really goes back to the start of the new text.
  std::fflush(stdin);
  std::fseek(stdin, 0, SEEK_SET);
  std::clearerr(stdin);
  std::fflush(stdout);
  write_all(STDOUT_FILENO, "");
  std::fseek(stdout, 0, SEEK_SET);

  // Compared around the session alone: the engine keeps files of its own
  // open from one input to the next.
  const std::set<int> handles_before = open_handles();
  outcome o{lisp::fuzz::run_session(), {}};
  if (open_handles() != handles_before) fail("a file handle leaked");

  std::fflush(stdout);
  const off_t size = lseek(STDOUT_FILENO, 0, SEEK_END);
  o.output.resize(static_cast<std::size_t>(size));
  if (size > 0 && pread(STDOUT_FILENO, o.output.data(), o.output.size(), 0) !=
                      size) {
    fail("cannot read the output");
  }
  if (o.status != 1) fail("a session ended with a status other than 1");
  return o;
}

void remove_work_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(work_folder, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp != nullptr ? tmp : "/tmp") +
                     "/lisp_fuzz.XXXXXX";
  if (mkdtemp(name.data()) == nullptr) fail("cannot make a work folder");
  work_folder = name;
  std::atexit(remove_work_folder);
  if (const char* files = std::getenv("LISP_FUZZ_FILES")) {
    std::filesystem::copy(files, work_folder,
                          std::filesystem::copy_options::recursive);
  }
  std::filesystem::create_directories(work_folder / "dir.d");
  std::filesystem::current_path(work_folder);
  redirect(STDIN_FILENO, "console");
  redirect(STDOUT_FILENO, "output");
  write_load_file("");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find(separator);
  const std::string_view console = input.substr(0, cut);
  write_load_file(cut == std::string_view::npos
                      ? std::string_view{}
                      : input.substr(cut + separator.size()));
  const outcome first = run_once(console);
  if (run_once(console) != first) fail("two runs of one input differ");
  return 0;
}
