/*
 * Pulls the first word out of a list-file line, leaving token untouched when it returns false.
 */
#include "FEGameLink/LineTokens.h"

#include <cstring>

bool firstLineToken(const char* line, char* token, std::size_t capacity) {
  while (*line == ' ' || *line == '\t') ++line;
  std::size_t n = 0;
  while (line[n] && line[n] != ' ' && line[n] != '\t' && line[n] != '\r' && line[n] != '\n') ++n;
  if (n == 0) return false;
  if (line[0] == ';' || (line[0] == '/' && n > 1 && line[1] == '/')) return false;
  // Leaves room for the terminator, so capacity must be at least 1.
  if (n >= capacity) n = capacity - 1;
  std::memcpy(token, line, n);
  token[n] = 0;
  return true;
}
