#pragma once
// RIFF WAVE files read through CBaseFile, so that sounds come from the pack file as
// well as from the disk. Only the format fields and the data chunk are used; the
// format tag is not checked (callers build a PCM format from the fields).
#include "Audio/AudioFile.h"

#include <cstdint>

class CBaseFile;

// The first 16 bytes of the format chunk.
struct WavFormat {
  std::uint16_t wFormatTag = 0;
  std::uint16_t nChannels = 0;
  std::uint32_t nSamplesPerSec = 0;
  std::uint32_t nAvgBytesPerSec = 0;
  std::uint16_t nBlockAlign = 0;
  std::uint16_t wBitsPerSample = 0;
};

class CWavFile final : public CAudioFile {
 public:
  CWavFile();
  ~CWavFile() override;
  CWavFile(const CWavFile&) = delete;
  CWavFile& operator=(const CWavFile&) = delete;

  // False when the file cannot be opened, its headers are cut short, its format chunk
  // is shorter than 16 bytes or no "data" chunk starts before the end of the file.
  // A data length beyond the end of the file is reported and cut to the bytes there.
  bool Open(const char* fileName, bool bypassPack) override;
  void Close() override;
  std::uint16_t GetFormatTag() override { return m_format.wFormatTag; }
  std::uint32_t GetSampleRate() override { return m_format.nSamplesPerSec; }
  std::uint32_t GetAvgBytesPerSec() override { return m_format.nAvgBytesPerSec; }
  std::uint16_t GetNumChannels() override { return m_format.nChannels; }
  std::uint32_t GetDataLength() override { return m_dataLength; }
  std::uint16_t GetBlockAlign() override { return m_format.nBlockAlign; }
  std::uint16_t GetBitsPerSample() override { return m_format.wBitsPerSample; }
  std::uint32_t Read(void* destination, std::uint32_t count) override;
  void Rewind() override;

  bool IsOpen() const { return m_open; }

 private:
  bool ParseHeaders(const char* fileName);
  bool FindDataChunk(std::uint64_t firstChunk);

  bool m_open = false;
  std::uint32_t m_dataLength = 0;
  std::uint32_t m_dataStart = 0;
  std::uint32_t m_readPosition = 0;
  CBaseFile* m_pFile = nullptr;
  char m_chunkId[4] = {};
  std::uint32_t m_chunkLength = 0;
  WavFormat m_format;
};
