#include "D3DCore8/TextFile.h"

#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <cstring>

namespace {

constexpr std::size_t SCRAMBLE_BUFFER = 512;
constexpr unsigned char SCRAMBLE_KEY = 0xB3;

// The text XORed byte by byte; its length is taken before scrambling (a scrambled byte
// may be zero). Texts that do not fit the buffer are cut rather than overrun it.
std::size_t scrambled(const char* text, unsigned char* out) {
  std::size_t length = std::strlen(text);
  ASSERT(length < SCRAMBLE_BUFFER);
  if (length >= SCRAMBLE_BUFFER) length = SCRAMBLE_BUFFER - 1;
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(text[i]) ^ SCRAMBLE_KEY;
  return length;
}

// Writes bytes with every line feed as CR LF.
void writeWithLineEnds(CBaseFile& file, const unsigned char* bytes, std::size_t length) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (bytes[i] != '\n') continue;
    if (i > start) file.Write(bytes + start, static_cast<std::uint32_t>(i - start));
    file.Write("\r\n", 2);
    start = i + 1;
  }
  if (length > start) file.Write(bytes + start, static_cast<std::uint32_t>(length - start));
}

}  // namespace

TextFile::TextFile(const char* name, bool deleteExisting) {
  boundedCopy(Name, sizeof Name, name ? name : "");
  if (deleteExisting) CBaseFile::RemoveFile(Name);
}

void TextFile::Write(const char* text, bool scramble) { Append(text, scramble, false); }

void TextFile::WriteLine(const char* text, bool scramble) { Append(text, scramble, true); }

void TextFile::Append(const char* text, bool scramble, bool lineEnd) {
  if (text == nullptr) return;
  CBaseFile file;
  if (!file.Open(Name, FILE_WRITE | FILE_APPEND)) return;
  if (scramble) {
    unsigned char buffer[SCRAMBLE_BUFFER];
    const std::size_t length = scrambled(text, buffer);
    if (lineEnd)
      writeWithLineEnds(file, buffer, length);
    else
      file.Write(buffer, static_cast<std::uint32_t>(length));
  } else {
    writeWithLineEnds(file, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
    if (lineEnd) file.Write("\r\n", 2);
  }
  file.Close();
}
