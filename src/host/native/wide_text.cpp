#include "host/native/wide_text.h"

#include <climits>
#include <cstring>
#include <cwchar>

namespace lisp {

namespace {

// The wide character that stands for the byte b is byte_base + b.
constexpr wchar_t byte_base = 0xDC00;

bool stands_for_byte(wchar_t c) { return c >= byte_base && c <= byte_base + 0xff; }

// True when the character c encodes to exactly the n bytes at s.
bool encodes_to(wchar_t c, const unsigned char* s, std::size_t n) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, c, &state) == n && std::memcmp(bytes, s, n) == 0;
}

}  // namespace

void wide_decoder::put(unsigned char byte, std::wstring& out) {
  held[held_count++] = byte;
  decode(out, false);
}

void wide_decoder::finish(std::wstring& out) { decode(out, true); }

void wide_decoder::decode(std::wstring& out, bool at_end) {
  while (held_count > 0) {
    wchar_t c = 0;
    std::mbstate_t state{};
    std::size_t n = std::mbrtowc(&c, reinterpret_cast<const char*>(held),
                                 held_count, &state);
    if (n == static_cast<std::size_t>(-2) && !at_end && held_count < held_size) {
      return;  // the start of a character: wait for the rest
    }
    if (n == 0) n = 1;  // the NUL character, one byte
    if (n > held_count || stands_for_byte(c) || !encodes_to(c, held, n)) {
      // No character begins here: the first byte stands for itself, and
      // the bytes after it are decoded afresh.
      c = static_cast<wchar_t>(byte_base + held[0]);
      n = 1;
    }
    out += c;
    held_count -= n;
    std::memmove(held, held + n, held_count);
  }
}

std::wstring wide_from_bytes(std::string_view bytes) {
  std::wstring out;
  wide_decoder decoder;
  for (const char b : bytes) decoder.put(static_cast<unsigned char>(b), out);
  decoder.finish(out);
  return out;
}

std::size_t bytes_of_wide(wchar_t c, char* out) {
  static_assert(most_bytes_per_wide >= MB_LEN_MAX);
  if (stands_for_byte(c)) {
    out[0] = static_cast<char>(c - byte_base);
    return 1;
  }
  std::mbstate_t state{};
  const std::size_t n = std::wcrtomb(out, c, &state);
  return n == static_cast<std::size_t>(-1) ? 0 : n;
}

std::string bytes_from_wide(std::wstring_view wide) {
  std::string out;
  char bytes[most_bytes_per_wide];
  for (const wchar_t c : wide) out.append(bytes, bytes_of_wide(c, bytes));
  return out;
}

}  // namespace lisp
