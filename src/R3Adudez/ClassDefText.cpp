#include "R3Adudez/ClassDefText.h"

#include <cstring>

void cleanClassDefLine(char* line) {
  for (char* p = line; *p; ++p) {
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  }
  if (char* comment = std::strchr(line, ';')) *comment = '\0';
}

std::size_t copyClassDefToken(const char* text, char* out) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  std::size_t length = 0;
  bool quoted = false;
  for (; *p && *p != '\r' && *p != '\n'; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && (*p == ' ' || *p == '\t')) break;
    if (length < CLASSDEF_TOKEN_MAX) out[length++] = *p;
  }
  out[length] = '\0';
  return length;
}

const char* classNameStart(const char* word) {
  // "class" followed by its terminator: stepping six on would leave the line (and, for a
  // line cut at a ';', read the comment as the name).
  return word[5] == '\0' ? word + 5 : word + 6;
}
