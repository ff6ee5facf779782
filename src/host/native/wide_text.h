// The bytes of a console line as the line editor's wide characters, and
// back, without losing a byte.
//
// The editor works on wide characters, decoded by the person's character
// set (LC_CTYPE), so that a character of several bytes is edited, shown and
// erased as one.  But the reader takes bytes, and a line typed at a terminal
// must reach it byte for byte as the same line piped would, in every locale
// and whatever the bytes.  So a byte that does not begin a character of the
// character set (a Latin-1 byte in a UTF-8 locale, every byte above 127 in
// the C locale, 0xff everywhere) stands for itself as one of the wide
// characters U+DC00 to U+DCFF, which no character set decodes to (they are
// surrogate halves), and turns back into that byte.  A character is decoded
// only when it encodes back to exactly its bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lisp {

// Decodes bytes one at a time, as they come from the terminal.
class wide_decoder {
 public:
  // The most wide characters that one call of put or finish appends.
  static constexpr std::size_t most_completed = 16;

  // Takes the next byte and appends to out every wide character that it
  // completes: none while it may still begin a character.
  void put(unsigned char byte, std::wstring& out);

  // Appends what the bytes held back stand for: the end of the input, or of
  // a line that is dropped, cannot complete them any more.
  void finish(std::wstring& out);

  // Forgets the bytes held back.
  void clear() { held_count = 0; }

 private:
  static constexpr std::size_t held_size = most_completed;  // at least MB_LEN_MAX
  unsigned char held[held_size];
  std::size_t held_count = 0;

  // Decodes held bytes while they form characters or can never begin one;
  // with at_end, also the start of a character that cannot be completed.
  void decode(std::wstring& out, bool at_end);
};

// The wide characters of bytes, as a wide_decoder gives them.
std::wstring wide_from_bytes(std::string_view bytes);

// The most bytes that one wide character stands for.
inline constexpr std::size_t most_bytes_per_wide = 16;  // at least MB_LEN_MAX

// Writes the bytes that the wide character c stands for to out, which has
// room for `most_bytes_per_wide`, and returns their count: 0 for a
// character that no byte sequence of the character set decodes to.
std::size_t bytes_of_wide(wchar_t c, char* out);

// The bytes that wide characters stand for; the inverse of
// wide_from_bytes.  A wide character that no byte sequence of the
// character set decodes to (none comes from wide_from_bytes) is left out.
std::string bytes_from_wide(std::wstring_view wide);

}  // namespace lisp
