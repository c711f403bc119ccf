/*
 * Reads a text file into strings and cuts a string into tokens; the two functions share no state.
 */
#include "DXSetup8/TextLines.h"

#include "winfile/BaseFile.h"

#include <cstdint>

bool readTextLines(const char* fileName, std::vector<std::string>& lines, std::size_t maxLength) {
  // Cleared before the open, so a failed open leaves the caller an empty list.
  lines.clear();
  CBaseFile file;
  if (!file.Open(fileName, FILE_READ)) return false;
  std::vector<char> buffer(maxLength < 2 ? 2 : maxLength);
  while (file.ReadLine(buffer.data(), static_cast<std::int32_t>(buffer.size())) != nullptr) {
    std::string line(buffer.data());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // A blank line stays as an empty entry.
    lines.push_back(line);
  }
  file.Close();
  return true;
}

std::vector<std::string> splitTokens(const std::string& line, const char* separators) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  const std::string seps(separators);
  while (i < line.size()) {
    while (i < line.size() && seps.find(line[i]) != std::string::npos) ++i;
    std::size_t j = i;
    while (j < line.size() && seps.find(line[j]) == std::string::npos) ++j;
    // After trailing separators j equals i, so "a b " gives two tokens and no empty third.
    if (j > i) tokens.push_back(line.substr(i, j - i));
    i = j;
  }
  return tokens;
}
