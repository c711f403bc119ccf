#pragma once
// A small owned 8-bit string with a fixed buffer capacity.
#include <cstdint>

class CSimpleString {
 public:
  explicit CSimpleString(const char* source);
  // A buffer of `capacity` bytes (at least 1); a source that does not fit is cut.
  CSimpleString(const char* source, std::uint32_t capacity);
  ~CSimpleString();
  CSimpleString(const CSimpleString&) = delete;
  CSimpleString& operator=(const CSimpleString&) = delete;

  // Copies other's text into this buffer, which keeps its capacity: a text that does not
  // fit is cut to capacity - 1 characters (and reported). Copying itself changes nothing.
  void copyFrom(const CSimpleString& other);
  // Equal ignoring the case of A to Z.
  bool equals(const char* text) const;

  const char* getText() const { return text; }
  std::uint32_t getSize() const { return size; }

 private:
  char* text;
  std::uint32_t size;  // buffer capacity, terminator included
};
