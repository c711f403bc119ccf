#include "Audio/WavFile.h"

#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t RIFF_HEADER_BYTES = 12;   // "RIFF", size, "WAVE"
constexpr std::uint32_t CHUNK_HEADER_BYTES = 8;   // id, length
constexpr std::uint32_t FORMAT_BYTES = 16;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool isDataId(const char* id) { return std::memcmp(id, "data", 4) == 0; }

// Chunk ids are four printable ASCII characters.
bool isPlausibleId(const char* id) {
  return std::all_of(id, id + 4, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// The id of the chunk header at position, when a whole header fits before the end.
bool peekChunkId(CBaseFile& file, std::uint64_t position, char id[4]) {
  if (position + CHUNK_HEADER_BYTES > file.GetSize()) return false;
  std::uint32_t got = 0;
  return file.Seek(0, static_cast<std::int32_t>(position)) && file.Read(id, 4, &got) && got == 4;
}

// Where the chunk after one of the given length starts. RIFF pads an odd chunk with one
// byte, but some writers leave the pad out: the padded position is taken unless only the
// unpadded one shows a chunk id (a "data" chunk counting most).
std::uint64_t nextChunkPosition(CBaseFile& file, std::uint64_t unpadded, std::uint32_t length) {
  if ((length & 1u) == 0) return unpadded;
  const std::uint64_t padded = unpadded + 1;
  char paddedId[4], unpaddedId[4];
  const bool paddedFits = peekChunkId(file, padded, paddedId);
  const bool unpaddedFits = peekChunkId(file, unpadded, unpaddedId);
  if (paddedFits && isDataId(paddedId)) return padded;
  if (unpaddedFits && isDataId(unpaddedId)) return unpadded;
  if (paddedFits && isPlausibleId(paddedId)) return padded;
  if (unpaddedFits && isPlausibleId(unpaddedId)) return unpadded;
  return padded;
}

}  // namespace

CWavFile::CWavFile() = default;

CWavFile::~CWavFile() { Close(); }

bool CWavFile::Open(const char* fileName, bool bypassPack) {
  Close();
  m_dataLength = m_dataStart = m_readPosition = 0;
  m_format = WavFormat{};
  if (!fileName) return false;
  m_pFile = new CBaseFile;
  if (!m_pFile->Open(fileName, bypassPack ? (FILE_NOPACK | FILE_READ) : FILE_READ) || !ParseHeaders(fileName)) {
    Close();
    m_dataLength = 0;
    return false;
  }
  m_open = true;
  return true;
}

bool CWavFile::ParseHeaders(const char* fileName) {
  // RIFF header, form type, then the first chunk, taken as the format chunk.
  std::uint8_t header[RIFF_HEADER_BYTES + CHUNK_HEADER_BYTES + FORMAT_BYTES];
  std::uint32_t got = 0;
  if (!m_pFile->Read(header, sizeof header, &got) || got != sizeof header) return false;
  const std::uint8_t* chunk = header + RIFF_HEADER_BYTES;
  std::memcpy(m_chunkId, chunk, 4);
  m_chunkLength = le32(chunk + 4);
  const std::uint8_t* format = chunk + CHUNK_HEADER_BYTES;
  m_format.wFormatTag = le16(format);
  m_format.nChannels = le16(format + 2);
  m_format.nSamplesPerSec = le32(format + 4);
  m_format.nAvgBytesPerSec = le32(format + 8);
  m_format.nBlockAlign = le16(format + 12);
  m_format.wBitsPerSample = le16(format + 14);
  // A shorter format chunk would have its fields read from the next chunk.
  ASSERT_TEXT(m_chunkLength >= FORMAT_BYTES, "extraData >= 0");
  if (m_chunkLength < FORMAT_BYTES) return false;

  const std::uint64_t afterFormat = std::uint64_t{RIFF_HEADER_BYTES} + CHUNK_HEADER_BYTES + m_chunkLength;
  if (!FindDataChunk(nextChunkPosition(*m_pFile, afterFormat, m_chunkLength))) return false;

  // The length as stored may promise more than the file holds; reading it would hand out
  // whatever lies in the caller's buffer.
  const std::uint32_t bytesLeft = m_pFile->GetSize() - m_dataStart;
  if (m_dataLength > bytesLeft) {
    assertFailedMsg(concatStrings("Invalid data length in ", fileName), "m_dataLength <= bytesLeftInFile",
                    __FILE__, __LINE__);
    m_dataLength = bytesLeft;
  }
  ASSERTMSG(!((m_format.wBitsPerSample==16) && (m_dataLength & 1)), concatStrings("Invalid data length in ", fileName));
  m_readPosition = 0;
  return true;
}

// Walks the chunk headers from position to the "data" chunk; false at the end of the file.
bool CWavFile::FindDataChunk(std::uint64_t position) {
  for (;;) {
    if (position + CHUNK_HEADER_BYTES > m_pFile->GetSize()) return false;
    std::uint8_t header[CHUNK_HEADER_BYTES];
    std::uint32_t got = 0;
    if (!m_pFile->Seek(0, static_cast<std::int32_t>(position)) || !m_pFile->Read(header, sizeof header, &got) ||
        got != sizeof header) {
      return false;
    }
    const std::uint32_t length = le32(header + 4);
    if (isDataId(reinterpret_cast<const char*>(header))) {
      m_dataLength = length;
      m_dataStart = static_cast<std::uint32_t>(position + CHUNK_HEADER_BYTES);
      return true;
    }
    position = nextChunkPosition(*m_pFile, position + CHUNK_HEADER_BYTES + length, length);
  }
}

void CWavFile::Close() {
  if (m_pFile) {
    m_pFile->Close();
    delete m_pFile;
    m_pFile = nullptr;
  }
  m_open = false;
}

std::uint32_t CWavFile::Read(void* destination, std::uint32_t count) {
  if (!m_open || !destination) return 0;
  if (count == 0) {  // the whole data chunk, wherever the last read stopped
    Rewind();
    count = m_dataLength;
  }
  const std::uint32_t wanted = std::min(count, m_dataLength - m_readPosition);
  if (wanted == 0) return 0;
  std::uint32_t got = 0;
  m_pFile->Read(destination, wanted, &got);
  m_readPosition += got;
  return got;
}

void CWavFile::Rewind() {
  if (!m_open) return;
  m_pFile->Seek(0, static_cast<std::int32_t>(m_dataStart));
  m_readPosition = 0;
}
