/*
 * Cuts a text line into tokens in place and converts them one at a time. Each reader pulls its
 * token through nextToken, which remembers per thread where the next one starts, and then checks
 * the characters before converting. A token that fails the check is already consumed, so the next
 * call goes on behind it.
 */
#include "utility/tokenParse.h"

#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Strings.h"

#include <cstring>

namespace {

constexpr const char* TOKEN_DELIMITERS = " \t\n\r,";

// The shared tokenizer position, as with the C runtime's strtok.
thread_local char* s_tokenPos = nullptr;

char* nextToken(char* line) {
  char* p = line ? line : s_tokenPos;
  if (!p) return nullptr;
  // A run of delimiters counts as one: "1,,2" holds two tokens, with no empty one between them.
  p += std::strspn(p, TOKEN_DELIMITERS);
  if (*p == '\0') {
    s_tokenPos = nullptr;
    return nullptr;
  }
  char* end = p + std::strcspn(p, TOKEN_DELIMITERS);
  if (*end != '\0') {
    *end = '\0';
    s_tokenPos = end + 1;
  } else {
    // The line ended with this token, so the next call with a null line finds nothing.
    s_tokenPos = nullptr;
  }
  return p;
}

bool onlyCharacters(const char* token, const char* allowed) {
  return token[std::strspn(token, allowed)] == '\0';
}

}  // namespace

bool parseTokenInt(std::int32_t* value, char* line) {
  char* token = nextToken(line);
  if (!token || !onlyCharacters(token, "0123456789")) return false;
  *value = crt::atoi(token);
  return true;
}

bool parseTokenFloat(float* value, char* line) {
  char* token = nextToken(line);
  if (!token || !onlyCharacters(token, "0123456789-.")) return false;
  *value = static_cast<float>(crt::atof(token));
  return true;
}

bool parseTokenString(char* buffer, std::size_t capacity, char* line) {
  char* token = nextToken(line);
  if (!token || (token[0] == '/' && token[1] == '/')) return false;
  bool whole = boundedCopy(buffer, capacity, token);
  ASSERTMSG(whole, concatStrings("Token too long for its buffer, cut: ", token));
  return true;
}
