/*
 * Copies a line into its own buffer and cuts words out of it in place, so a returned pointer's
 * text lasts until Set runs again.
 */
#include "MatCore8/LineTokens.h"

#include <cstring>

void LineTokens::Set(const char* line) {
  std::size_t n = line ? std::strlen(line) : 0;
  // 512 or more characters keep their first 511.
  if (n >= SIZE) n = SIZE - 1;
  if (n) std::memcpy(buffer_, line, n);
  buffer_[n] = 0;
  length_ = n;
  pos_ = 0;
}

char* LineTokens::Next(const char* separators) {
  while (pos_ < length_ && std::strchr(separators, buffer_[pos_])) ++pos_;
  if (pos_ >= length_) return nullptr;
  char* word = buffer_ + pos_;
  while (pos_ < length_ && !std::strchr(separators, buffer_[pos_])) ++pos_;
  // Resumes after the separator it overwrites.
  if (pos_ < length_) buffer_[pos_++] = 0;
  return word;
}

char* LineTokens::Until(const char* skip, const char* stop) {
  while (pos_ < length_ && std::strchr(skip, buffer_[pos_])) ++pos_;
  if (pos_ >= length_) return nullptr;
  char* text = buffer_ + pos_;
  while (pos_ < length_ && !std::strchr(stop, buffer_[pos_])) ++pos_;
  if (pos_ < length_) buffer_[pos_++] = 0;
  return text;
}
