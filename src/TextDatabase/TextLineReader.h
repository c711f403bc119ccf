#pragma once
// Reads a text table file line by line into wide text.
#include <cstdint>

class CBaseFile;

constexpr std::uint32_t TEXT_LINE_BUFFER_SIZE = 512;

class CTextLineReader {
 public:
  virtual ~CTextLineReader() = default;
  // Next line (at most TEXT_LINE_BUFFER_SIZE - 1 characters, its LF kept) into line; false at the end.
  virtual bool readLine(char16_t* line) = 0;
};

// 8-bit text in the game's code page.
class CAsciiLineReader : public CTextLineReader {
 public:
  explicit CAsciiLineReader(CBaseFile* file) : file(file) {}
  bool readLine(char16_t* line) override;

 private:
  CBaseFile* file;
  char buffer[TEXT_LINE_BUFFER_SIZE];
};
