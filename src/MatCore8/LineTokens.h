#pragma once
// Walks the words of one text line in place, the way the material readers take them:
// each call names its own separators, and a word ends the line's text at its separator.
#include <cstddef>

class LineTokens {
 public:
  LineTokens() = default;
  // Takes a copy of line (cut to the buffer).
  void Set(const char* line);
  // The next word after skipping separators; null when the line has no more.
  char* Next(const char* separators);
  // Everything from the first character that is not one of skip up to (not including)
  // the first of stop; null when nothing is left.
  char* Until(const char* skip, const char* stop);

 private:
  static constexpr std::size_t SIZE = 512;
  char buffer_[SIZE] = {};
  std::size_t pos_ = 0;
  std::size_t length_ = 0;
};
