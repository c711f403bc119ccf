/*
 * Reads a text list line by line and passes what it finds to a sink supplied by the caller. The
 * first significant line goes out once through Declared; each later line takes the next index and
 * reaches Entry only if it holds two words. Asserts report malformed input, and the plain checks
 * beside them decide whether the line is skipped, limited or ends the reading.
 */
#include "Fenwold/lights/LightMapList.h"

#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t PATH_SIZE = 256;  // a material system texture or material name

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits line in place; at most `room` tokens, the count found (up to room) is returned.
std::uint32_t tokenise(char* line, char** tokens, std::uint32_t room) {
  std::uint32_t n = 0;
  char* p = line;
  while (*p && n < room) {
    while (*p && isSeparator(*p)) ++p;
    if (!*p) break;
    tokens[n++] = p;
    while (*p && !isSeparator(*p)) ++p;
    // The terminator overwrites the separator, so tokens point into the caller's buffer and last
    // only until the next line is read into it.
    if (*p) *p++ = '\0';
  }
  return n;
}

bool isComment(const char* token) { return token[0] == ';' || (token[0] == '/' && token[1] == '/'); }

}  // namespace

LightMapListResult ReadLightMapList(const char* path, LightMapListSink* sink) {
  LightMapListResult result;
  CBaseFile file;
  const bool FileOK = file.Open(path, FILE_READ | FILE_BUFFERED);
  ASSERTMSG(FileOK, concatStrings("File not found: ", path));
  if (!FileOK) return result;
  result.found = true;

  char line[LIGHTMAP_LINE_SIZE];
  bool counted = false;
  std::uint32_t LightMaps = 0;
  while (file.ReadLine(line, LIGHTMAP_LINE_SIZE)) {
    char* tokens[2];
    // With room for two tokens, a third word on a line is ignored and n is still 2.
    const std::uint32_t n = tokenise(line, tokens, 2);
    if (n == 0 || isComment(tokens[0])) continue;

    if (!counted) {
      counted = true;
      char* end = nullptr;
      const long count = crt::strtol(tokens[0], &end, 10);
      ASSERTMSG(end != tokens[0] && *end == '\0', "lightmaps.txt does not begin with the number of lightmaps");
      ASSERTMSG(count >= 0, "lightmaps.txt declares a negative number of lightmaps");
      ASSERTMSG(count <= static_cast<long>(MAX_LIGHTMAPS), "lightmaps.txt declares too many lightmaps");
      // A count of -3 becomes 0 and 300 becomes 256. Text without a leading number also ends as 0,
      // which is what strtol returns for it.
      LightMaps = count < 0 ? 0u : count > static_cast<long>(MAX_LIGHTMAPS) ? MAX_LIGHTMAPS : static_cast<std::uint32_t>(count);
      result.declared = LightMaps;
      sink->Declared(LightMaps);
      continue;
    }

    const std::uint32_t LightNum = result.entries;
    ASSERTMSG(LightNum < LightMaps, "lightmaps.txt contains too many lightmaps");
    // The surplus line is not counted: with 3 declared, the fourth line stops the loop while
    // entries is still 3.
    if (LightNum >= LightMaps) break;
    ++result.entries;
    ASSERTMSG(n == 2, "lightmaps.txt names a lightmap without its material");
    if (n != 2) continue;
    char texture[PATH_SIZE], material[PATH_SIZE];
    std::snprintf(texture, sizeof texture, "data\\lights\\%s", tokens[0]);
    std::snprintf(material, sizeof material, "data\\lights\\%s", tokens[1]);
    sink->Entry(LightNum, texture, material);
  }
  if (!counted) {
    // An empty list declares nothing.
    ASSERTMSG(counted, "lightmaps.txt does not begin with the number of lightmaps");
    sink->Declared(0);
  }
  ASSERTMSG(result.entries >= LightMaps, "lightmaps.txt contains fewer lightmaps than it declares");
  return result;
}
