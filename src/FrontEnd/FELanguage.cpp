// Language text files: one per script, in the language's folder beside the script, so that
// one script serves every language. 8-bit text, or UTF-16 with its byte-order mark; each
// line is an identifier, blanks, and the text; "//" comments; at most 2048 texts.
#include "FrontEnd/FEReport.h"
#include "FrontEnd/FrontEnd.h"
#include "platform/crt/Crt.h"
#include "winfile/BaseFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool endsLine(char16_t c) { return c == u'\r' || c == u'\n' || c == 0; }

}  // namespace

// Only stores the name; LoadLanguageFile does the reading, so it has to be called afterwards. Null
// leaves an empty name.
void CFrontEnd::SetLanguageFile(const char* name) {
  if (name)
    LanguageFile = name;
  else
    LanguageFile.clear();
}

// Reads the whole file, brings it to 16-bit units and splits those into entries of identifier and
// text. The old table and the Unicode flag are reset first, so a load that fails to read its file
// leaves no texts from the previous one and the 8-bit mode.
void CFrontEnd::LoadLanguageFile() {
  TextElement.clear();
  Unicode = false;
  char path[3 * FE_NAME_SIZE];
  // No separator is put between the two folders, so those strings must bring it themselves.
  std::snprintf(path, sizeof path, "%s%s\\%s", ScriptFolder, LanguageFolder, LanguageFile.c_str());
  CBaseFile file;
  if (!file.Open(path, FILE_READ)) {
    feReport(std::string("Failed to open language file <") + path + ">");
    return;
  }
  const std::uint32_t size = file.GetSize();
  if (size == 0) {
    feReport(std::string("Empty language file <") + path + ">");
    return;
  }
  std::vector<unsigned char> bytes(size);
  std::uint32_t read = 0;
  if (!file.Read(bytes.data(), size, &read) || read != size) {
    feReport(std::string("Failed to read language file <") + path + ">");
    return;
  }
  file.Close();

  // Every character as one 16-bit unit, whatever the file's encoding.
  std::vector<char16_t> units;
  if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    Unicode = true;
    const bool bigEndian = bytes[0] == 0xFE;
    units.reserve(size / 2);
    // Starts past the mark; an odd byte at the end is dropped. The bytes 00 41 in a big-endian
    // file and 41 00 in a little-endian one both give 0x0041.
    for (std::uint32_t i = 2; i + 1 < size; i += 2)
      units.push_back(bigEndian ? static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1])
                                : static_cast<char16_t>(bytes[i + 1] << 8 | bytes[i]));
  } else {
    units.assign(bytes.begin(), bytes.end());
  }

  std::int32_t lineNumber = 1;
  bool tableFullReported = false;
  std::size_t p = 0;
  const std::size_t n = units.size();
  while (p < n) {
    // Skip blanks and line ends before a line, counting line feeds.
    while (p < n && (isBlank(units[p]) || endsLine(units[p]))) {
      // Carriage returns aren't counted, so a CR LF pair advances the number by one.
      if (units[p] == u'\n') ++lineNumber;
      ++p;
    }
    if (p >= n) break;
    std::size_t end = p;
    while (end < n && !endsLine(units[end])) ++end;
    std::size_t lineEnd = end;
    // A comment runs to the end of the line.
    for (std::size_t i = p; i + 1 < lineEnd; ++i) {
      // The slashes count inside the text too: "TITLE Play // note" keeps "TITLE Play" once the
      // blanks before them are trimmed. A line that starts with them becomes empty and is skipped
      // below.
      if (units[i] == u'/' && units[i + 1] == u'/') {
        lineEnd = i;
        break;
      }
    }
    while (lineEnd > p && isBlank(units[lineEnd - 1])) --lineEnd;
    const std::size_t start = p;
    // Moves on before any continue below, or a skipped line would be read again without end.
    p = end;
    if (lineEnd == start) continue;
    if (lineEnd - start > static_cast<std::size_t>(FE_MAX_TEXT_LINE)) {
      feReport("Error in <" + std::string(path) + "> at line" + std::to_string(lineNumber) +
               "\nLine longer than 2047 characters");
      // Identifier and blanks count towards the limit; the rest of the line is lost, but the entry
      // is kept.
      lineEnd = start + FE_MAX_TEXT_LINE;
    }
    if (TextElement.size() >= static_cast<std::size_t>(MAXTEXTELEMENTS)) {
      if (!tableFullReported)
        feReportCheck("Error in <" + std::string(path) + "> at line" + std::to_string(lineNumber) +
                          "\nMore than 2048 texts",
                      "TextElements < MAXTEXTELEMENTS");
      // Later lines are still scanned, but the full table is reported once.
      tableFullReported = true;
      continue;
    }
    std::size_t split = start;
    while (split < lineEnd && !isBlank(units[split])) ++split;
    FETextEntry entry;
    for (std::size_t i = start; i < split; ++i) entry.ID.push_back(static_cast<char>(units[i] & 0xFF));
    std::u16string text;
    if (split < lineEnd) {
      std::size_t t = split;
      while (t < lineEnd && isBlank(units[t])) ++t;
      if (t == lineEnd)
        feReport("Error in <" + std::string(path) + "> at line" + std::to_string(lineNumber) + "\nMissing colon?");
      text.assign(units.begin() + static_cast<std::ptrdiff_t>(t), units.begin() + static_cast<std::ptrdiff_t>(lineEnd));
    } else {
      // An identifier alone gets one space, the same text the getters give for "blank".
      text = u" ";
    }
    if (entry.ID.empty()) {
      feReportCheck("Error in <" + std::string(path) + "> at line" + std::to_string(lineNumber), "ID[0] != 0");
      continue;
    }
    if (Unicode)
      entry.WideString = text;
    else
      for (char16_t c : text) entry.AsciiString.push_back(static_cast<char>(c));
    TextElement.push_back(std::move(entry));
  }
}

// Copies the text of an identifier, letter case ignored, cut to fit with its terminator. The first
// of duplicate entries wins. An unknown identifier returns false and leaves the buffer as it was.
bool CFrontEnd::GetAsciiText(const char* id, char* buffer, std::int32_t bufferSize) const {
  if (Unicode) {
    feReportCheck("FrontEnd: 8-bit text asked of a UTF-16 language file", "!Unicode");
    return false;
  }
  if (!buffer || bufferSize <= 0) return false;
  const char* text = nullptr;
  // Tested before the table, so an entry of this name in the file is never reached.
  if (crt::stricmp(id, "blank") == 0) {
    text = " ";
  } else {
    for (const FETextEntry& e : TextElement) {
      if (crt::stricmp(e.ID.c_str(), id) == 0) {
        text = e.AsciiString.c_str();
        break;
      }
    }
  }
  if (!text) return false;
  std::size_t length = std::strlen(text);
  if (length >= static_cast<std::size_t>(bufferSize)) {
    feReport("Text string exceeds " + std::to_string(bufferSize) + " bytes");
    // An 8-character text in a buffer of 8 is cut to 7 characters and the terminator.
    length = static_cast<std::size_t>(bufferSize) - 1;
  }
  std::memcpy(buffer, text, length);
  buffer[length] = 0;
  return true;
}

// The counterpart for UTF-16 files, with the same search and cutting rules; bufferChars counts
// 16-bit units, not bytes.
bool CFrontEnd::GetWideText(const char* id, char16_t* buffer, std::int32_t bufferChars) const {
  if (!Unicode) {
    feReportCheck("FrontEnd: UTF-16 text asked of an 8-bit language file", "Unicode");
    return false;
  }
  if (!buffer || bufferChars <= 0) return false;
  static const std::u16string BLANK = u" ";
  const std::u16string* text = nullptr;
  if (crt::stricmp(id, "blank") == 0) {
    text = &BLANK;
  } else {
    for (const FETextEntry& e : TextElement) {
      if (crt::stricmp(e.ID.c_str(), id) == 0) {
        text = &e.WideString;
        break;
      }
    }
  }
  if (!text) return false;
  std::size_t length = text->size();
  if (length >= static_cast<std::size_t>(bufferChars)) {
    feReport("Text string exceeds " + std::to_string(bufferChars) + " bytes");
    length = static_cast<std::size_t>(bufferChars) - 1;
  }
  for (std::size_t i = 0; i < length; ++i) buffer[i] = (*text)[i];
  buffer[length] = 0;
  return true;
}
