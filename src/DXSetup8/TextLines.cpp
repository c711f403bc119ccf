#include "DXSetup8/TextLines.h"

#include "platform/win32/Win32Kernel.h"

bool readTextLines(const char* fileName, std::vector<std::string>& lines, std::size_t maxLength) {
  lines.clear();
  HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string text;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
  CloseHandle(file);

  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (maxLength > 0 && line.size() > maxLength - 1) line.resize(maxLength - 1);
    lines.push_back(line);
    start = end + 1;
  }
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
    if (j > i) tokens.push_back(line.substr(i, j - i));
    i = j;
  }
  return tokens;
}
