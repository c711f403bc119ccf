/*
 * Reads 8-bit lines into a member buffer and widens each into the caller's array of equal length.
 */
#include "TextDatabase/TextLineReader.h"

#include "TextDatabase/TextCodePage.h"
#include "winfile/BaseFile.h"

bool CAsciiLineReader::readLine(char16_t* line) {
  std::uint32_t count = 0;
  if (!file->ReadLine(buffer, TEXT_LINE_BUFFER_SIZE, &count) || count == 0) return false;
  asciiToUnicode(buffer, line, TEXT_LINE_BUFFER_SIZE);
  return true;
}
